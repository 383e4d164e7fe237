#include "garage/car_paint_system.h"

namespace drift {

void carpaintsystem::describe(TypeBuilder<carpaintsystem>& t) {
  // The first two cars' body materials kept the names of the cars they were made for.
  describeZone(t, {"GTRmat", "bmwmat"}, "mat");
  t.op<&carpaintsystem::resetcurrent>("resetcurrent");
}

}  // namespace drift
