// The engine's progress report, driven by a fake counter and ticked from the message pump
// at every search step, so each percentage is the formula's for a known state.
#include "compare/engine/DiffUnit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ProgressRun
{
    TDiff diff{nullptr};
    int64_t now = 1000;
    int pumps = 0;
    std::vector<int> percents; // one per pump, in order

    ProgressRun()
    {
        diff.SetCounter([this] { return now; });
        diff.SetOnProgress([this](TObject* sender, int percent) {
            EXPECT_EQ(sender, &diff);
            percents.push_back(percent);
        });
        // Every search step advances the clock by 10 ticks and then ticks the report.
        diff.SetMessagePump([this] {
            ++pumps;
            now += 10;
            diff.ProgressTick();
        });
    }
};

} // namespace

TEST(DiffProgress, PercentagesFollowTheSearchThenTheClock)
{
    // 400 lines against 400 different ones: the forward search reaches line D-1 and the
    // backward one line 400-(D-1) when step D begins, so the first phase reports
    // (400 - (400 - 2(D-1))) * 46 / 400; the two meet after step 200.
    ProgressRun run;
    std::vector<uint32_t> a(400), b(400);
    for (int i = 0; i < 400; ++i) {
        a[i] = i;
        b[i] = 1000 + i;
    }
    ASSERT_TRUE(run.diff.Compare(a.data(), b.data(), 400, 400));
    ASSERT_EQ(static_cast<int>(run.percents.size()), run.pumps);
    ASSERT_GT(run.pumps, 201);
    EXPECT_EQ(run.percents[0], 0);   // step 1: nothing searched yet
    EXPECT_EQ(run.percents[1], 0);   // step 2: 2 * 46 / 400 = 0.23
    EXPECT_EQ(run.percents[9], 2);   // step 10: 18 * 46 / 400 = 2.07
    EXPECT_EQ(run.percents[100], 23); // step 101: 200 * 46 / 400
    EXPECT_EQ(run.percents[199], 45); // step 200: 398 * 46 / 400 = 45.77
    // Step 201 is the first after the meeting: the meet time is taken now (clock 1000 +
    // 2010, start 1000), which is 46 per cent by definition.
    EXPECT_EQ(run.percents[200], 46);
    // Then the elapsed time against the time to the meeting: pump p at clock 1000 + 10p
    // gives 10p * 46 / 2010.
    EXPECT_EQ(run.percents[201], 10 * 202 * 46 / 2010);
    const int last = run.pumps;
    EXPECT_EQ(run.percents.back(), static_cast<int>(static_cast<int64_t>(10) * last * 46 / 2010));
    EXPECT_GT(run.percents.back(), 46); // not limited to 100 either
}

TEST(DiffProgress, NothingWithoutCounterHandlerOrComparison)
{
    ProgressRun run;
    run.diff.ProgressTick(); // outside a comparison
    EXPECT_TRUE(run.percents.empty());

    const uint32_t a[] = {1, 2, 3}, b[] = {1, 5, 3};
    run.diff.SetCounter(nullptr);
    ASSERT_TRUE(run.diff.Compare(a, b, 3, 3));
    EXPECT_EQ(run.pumps, 1);
    EXPECT_TRUE(run.percents.empty());

    run.diff.SetCounter([&run] { return run.now; });
    run.diff.SetOnProgress(nullptr);
    ASSERT_TRUE(run.diff.Compare(a, b, 3, 3));
    EXPECT_EQ(run.pumps, 2);
}

TEST(DiffProgress, MeetingAtTheStartTimeGives46)
{
    // A clock that never moves: the span to the meeting is 0.
    ProgressRun run;
    run.diff.SetMessagePump([&run] { run.diff.ProgressTick(); });
    std::vector<uint32_t> a(40), b(40);
    for (int i = 0; i < 40; ++i) {
        a[i] = i;
        b[i] = 100 + i;
    }
    ASSERT_TRUE(run.diff.Compare(a.data(), b.data(), 40, 40));
    ASSERT_GT(run.percents.size(), 21u);
    EXPECT_EQ(run.percents[20], 46);
    EXPECT_EQ(run.percents.back(), 46);
}
