// Car data files: any bytes give car parameters or one error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "platform/cardata/car_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drift::CarParams params;
  std::string error;
  (void)drift::loadCarParams(drift::fuzz::writeInput("car.json", data, size), params, error);
  return 0;
}
