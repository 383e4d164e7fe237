/*
 * Registers the rim zone; with no leading names, its materials are rim1 to rim20.
 */
#include "garage/rim_paint_system.h"

namespace drift {

void rimpaintsystem::describe(TypeBuilder<rimpaintsystem>& t) {
  describeZone(t, {}, "rim");
  t.op<&rimpaintsystem::resetrimcurrent>("resetrimcurrent");
}

}  // namespace drift
