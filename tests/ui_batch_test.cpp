// The UI's quads go into as few draws as keep what overlaps in the order it came.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/render/ui_batch.h"

namespace drift::gfx {
namespace {

// A quad as a test gives it: plain, or an image of texture 1 or 2, over [x, x + w) × [0, 10).
struct Given {
  int texture;  // 0: a plain panel
  float x, w;
};

struct BatchRow {
  const char* name;
  std::vector<Given> quads;
  int batches;
  std::vector<int> drawn;  // the quads given, by index, in the order they are drawn
};

TEST(UiBatch, JoinsEarlierBatchesOnlyOverWhatNothingLaterCovers) {
  const BatchRow rows[] = {
      // Labels on panels side by side: the panels, then the labels.
      {"labels on panels apart",
       {{0, 0, 30}, {1, 5, 20}, {0, 40, 30}, {1, 45, 20}, {0, 80, 30}, {1, 85, 20}},
       2,
       {0, 2, 4, 1, 3, 5}},
      // A panel over an earlier label is drawn after it, and so is the label that follows.
      {"a panel over a label", {{0, 0, 30}, {1, 5, 20}, {0, 10, 30}, {1, 15, 5}}, 4, {0, 1, 2, 3}},
      // A second texture is a batch of its own, and one over the first's quad stays behind it.
      {"two textures, one over the other", {{1, 0, 10}, {2, 5, 10}, {1, 8, 10}}, 3, {0, 1, 2}},
      // Two textures apart: the third quad joins the first batch across the second.
      {"two textures apart", {{1, 0, 10}, {2, 50, 10}, {1, 20, 10}}, 2, {0, 2, 1}},
      // Quads that only touch do not overlap.
      {"touching", {{0, 0, 10}, {1, 10, 10}, {0, 20, 10}}, 2, {0, 2, 1}},
      // Later batches beside a quad do not stop it reaching an earlier one under it.
      {"past batches beside it",
       {{0, 0, 50}, {1, 60, 10}, {2, 5, 10}, {0, 20, 10}},
       3,
       {0, 3, 1, 2}},
  };
  for (const BatchRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto batch = std::make_unique<UiBatch>();
    batch->begin(200, 100);
    for (const Given& q : row.quads) {
      const Rect r{q.x, 0, q.w, 10};
      if (q.texture == 0)
        batch->rect(r, {1, 1, 1, 1});
      else
        batch->image(r, static_cast<GLuint>(q.texture), {1, 1, 1, 1}, false);
    }
    EXPECT_EQ(batch->batchCount(), row.batches);
    batch->arrange();
    std::vector<int> drawn;
    for (int i = 0; i < batch->quadCount(); ++i) {
      const float x = batch->drawnQuad(i).x;
      for (std::size_t k = 0; k < row.quads.size(); ++k)
        if (row.quads[k].x == x) drawn.push_back(static_cast<int>(k));
    }
    EXPECT_EQ(drawn, row.drawn);
  }
}

}  // namespace
}  // namespace drift::gfx
