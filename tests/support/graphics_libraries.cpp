/*
 * Walks the loaded shared objects and reopens those whose path holds a listed name, with
 * RTLD_NODELETE so that a later dlclose leaves them mapped.
 */
#include "support/graphics_libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <initializer_list>

namespace drift::test {

void keepGraphicsLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        for (const char* lib : {"swrast_dri", "libGLX_mesa", "libLLVM", "libgallium"})
          if (info->dlpi_name && std::strstr(info->dlpi_name, lib))
            dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // A nonzero return would end the walk at this object.
        return 0;
      },
      nullptr);
}

}  // namespace drift::test
