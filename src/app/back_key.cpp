/*
 * One press closes an ad or loads scene 0, never both.
 */
#include "app/back_key.h"

#include "core/ads.h"

namespace drift {

void pressBack(Runtime& rt) {
  if (AdService* ads = rt.ads(); ads && ads->closeShown()) return;
  if (rt.activeBuildIndex() != 0) rt.load(0);
}

}  // namespace drift
