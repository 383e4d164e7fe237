/*
 * Feeds query strings to optionsFromQuery and compares each result with a table row: the options
 * it set and the notes it left about refused parameters. Parameters apply from left to right onto
 * an Options that already holds defaults, so a refused one leaves its option as it was and a later
 * good one still counts. Accepted file names end up under the asset directory the caller passes
 * in.
 */
#include "app/url_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace drift {
namespace {

// The defaults are what an empty query must leave, so a row spells out only what its query
// changes.
struct Case {
  const char* query;
  std::string scene = "0";
  bool autopilot = false;
  std::string replay = {}, input = {};
  std::optional<long long> frames = {};
  // The parameter each note must name, in order; empty: no notes.
  std::vector<std::string> refused = {};
  float ppi = 0;
  int width = 1280, height = 720;
};

TEST(UrlOptions, TakesThePageOptionsAndRefusesTheRest) {
  // In the last row 0x5 and big each leave a note, then 800x600 is taken. In frames=10&seconds=2
  // the frames stand and seconds is refused, because it came second.
  const Case cases[] = {
      {""},
      {"?scene=3&autopilot", "3", true},
      {"autopilot=1&&scene=7", "7", true},
      {"scene=3&scene=4", "4"},
      {"scene=scenes%2Fgarage.json", "/assets/scenes/garage.json"},
      {"replay=replays/demo.replay", "0", false, "/assets/replays/demo.replay"},
      {"input=my+run.jsonl", "0", false, {}, {}, {}, {"input=my+run.jsonl"}},
      {"input=runs/a.jsonl", "0", false, {}, "/assets/runs/a.jsonl"},
      // Nothing outside the preloaded assets.
      {"scene=../secret.json", "0", false, {}, {}, {}, {"scene=../secret.json"}},
      {"scene=%2Fetc%2Fpasswd", "0", false, {}, {}, {}, {"scene=%2Fetc%2Fpasswd"}},
      {"replay=a//b", "0", false, {}, {}, {}, {"replay=a//b"}},
      {"replay=./a", "0", false, {}, {}, {}, {"replay=./a"}},
      {"replay=a%00b", "0", false, {}, {}, {}, {"replay=a%00b"}},
      {"scene=", "0", false, {}, {}, {}, {"scene="}},
      // Options a page has no use for.
      {"store=x&record=r&screenshot=s.png&headless&scene=2",
       "2",
       false,
       {},
       {},
       {},
       {"store=x", "record=r", "screenshot=s.png", "headless"}},
      {"autopilot=yes", "0", false, {}, {}, {}, {"autopilot=yes"}},
      // Checked as the command line checks them, together with what came before.
      {"frames=120", "0", false, {}, {}, 120},
      {"frames=-1&frames=1e3", "0", false, {}, {}, {}, {"frames=-1", "frames=1e3"}},
      {"frames=10&seconds=2", "0", false, {}, {}, 10, {"seconds=2"}},
      {"input=a.jsonl&replay=b.replay", "0", false, {}, "/assets/a.jsonl", {}, {"replay=b.replay"}},
      {"ppi=420", "0", false, {}, {}, {}, {}, 420},
      {"ppi=9000&ppi=&ppi=326", "0", false, {}, {}, {}, {"ppi=9000", "ppi="}, 326},
      {"size=1688x780", "0", false, {}, {}, {}, {}, 0, 1688, 780},
      {"size=0x5&size=big&size=800x600",
       "0",
       false,
       {},
       {},
       {},
       {"size=0x5", "size=big"},
       0,
       800,
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Options o;
    // Set beforehand, so the row with store=x shows that a query cannot replace it.
    o.store = "/save/store";
    std::vector<std::string> notes;
    optionsFromQuery(c.query, "/assets", o, notes);
    EXPECT_EQ(o.scene, c.scene);
    EXPECT_EQ(o.autopilot, c.autopilot);
    EXPECT_EQ(o.replay, c.replay);
    EXPECT_EQ(o.input, c.input);
    EXPECT_EQ(o.frames, c.frames);
    EXPECT_EQ(o.ppi, c.ppi);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
    // Derived from the width, so a row that gives a size needs a width other than 1280.
    EXPECT_EQ(o.sized, c.width != 1280);
    EXPECT_EQ(o.store, "/save/store");
    EXPECT_TRUE(o.record.empty() && o.screenshot.empty() && !o.headless);
    // Fatal on a mismatch, since the loop below indexes refused by the note's position.
    ASSERT_EQ(notes.size(), c.refused.size());
    // A note must quote the parameter as it stood in the query, still percent-encoded.
    for (std::size_t i = 0; i < notes.size(); ++i)
      EXPECT_NE(notes[i].find("\"" + c.refused[i] + "\""), std::string::npos) << notes[i];
  }
}

}  // namespace
}  // namespace drift
