/*
 * Checks the figures a report derives from a small, hand-made match, then the two ways it is
 * written out. fourDeals supplies the same games and decision times to each test, so the JSON and
 * the table can be held to the numbers the first test establishes. margin recomputes the
 * confidence interval independently of the report.
 */
#include "doudizhu/arena/ArenaReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace SorrelDesktop::Arena {
namespace {

Game game(bool aLandlord, bool landlordWon, int landlordPoints) {
    Game g;
    g.aLandlord = aLandlord;
    g.landlordWon = landlordWon;
    g.landlordPoints = landlordPoints;
    return g;
}

// Four deals: A wins as landlord in the first three (one with a bomb), and as
// farmers only in the first.
MatchResult fourDeals() {
    MatchResult result;
    // In each row the first game has A as landlord and the second as farmers. Landlord points are
    // negative when the landlord lost, so A's points as farmers are their negation.
    result.deals = {
        {game(true, true, 2), game(false, false, -2)},
        {game(true, true, 4), game(false, true, 4)},
        {game(true, true, 2), game(false, true, 2)},
        {game(true, false, -2), game(false, true, 2)},
    };
    // Out of order on purpose for the test: the median is 3 and the maximum 5 only if the times
    // are ranked first.
    result.aMicros = {5, 1, 3, 2, 4};
    result.bMicros = {10};
    result.aStoppedByTime = 2;
    return result;
}

// Half the width of a 95% interval for the mean, using the sample variance, so at least two values
// are needed. For 1, 0.5, 0.5, 0 the squares sum to 0.5, and 1.96 * sqrt(0.5 / 3 / 4) is about
// 0.40.
double margin(std::vector<double> values) {
    double mean = 0;
    for (double v : values) {
        mean += v / static_cast<double>(values.size());
    }
    double squares = 0;
    for (double v : values) {
        squares += (v - mean) * (v - mean);
    }
    const double n = static_cast<double>(values.size());
    return 1.96 * std::sqrt(squares / (n - 1) / n);
}

TEST(ArenaReportTest, GivesAsFiguresInTotalAsLandlordAndAsFarmers) {
    const Report report = Report::Of("search", "greedy", 9, fourDeals());
    EXPECT_DOUBLE_EQ(report.landlord.wp.mean, 0.75);
    EXPECT_DOUBLE_EQ(report.farmers.wp.mean, 0.25);
    EXPECT_DOUBLE_EQ(report.total.wp.mean, 0.5);
    EXPECT_DOUBLE_EQ(report.landlord.adp.mean, (2 + 4 + 2 - 2) / 4.0);
    // The landlord's -2, 4, 2 and 2 become 2, -4, -2 and -2 for A, a mean of -1.5. That cancels
    // the 1.5 earned as landlord.
    EXPECT_DOUBLE_EQ(report.farmers.adp.mean, (2 - 4 - 2 - 2) / 4.0);
    EXPECT_DOUBLE_EQ(report.total.adp.mean, 0);
    // The total pairs the two games of a deal: 1, 0, 0.5 and 0.5 won per deal.
    EXPECT_DOUBLE_EQ(report.total.wp.margin, margin({1, 0.5, 0.5, 0}));
    EXPECT_DOUBLE_EQ(report.landlord.wp.margin, margin({1, 1, 1, 0}));
    // Per deal A averages (2 + 2) / 2 = 2, then 0, 0 and (-2 - 2) / 2 = -2. Treating the eight
    // games as independent would give another margin.
    EXPECT_DOUBLE_EQ(report.total.adp.margin, margin({2, 0, 0, -2}));
    EXPECT_DOUBLE_EQ(report.aTimes.p50, 3);
    EXPECT_DOUBLE_EQ(report.aTimes.max, 5);
    // With a single time, every percentile is that time.
    EXPECT_DOUBLE_EQ(report.bTimes.p99, 10);
}

TEST(ArenaReportTest, WritesOneJsonObjectWithAsFigures) {
    const Report report = Report::Of("search", "greedy", 9, fourDeals());
    const std::string text = report.Json();
    // The object has to stay on one line, without even a final newline; printing adds that.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["a"], "search");
    EXPECT_EQ(json["b"], "greedy");
    EXPECT_EQ(json["deals"], 4);
    EXPECT_DOUBLE_EQ(json["wp"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(json["adp"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(json["landlord"]["wp"].get<double>(), 0.75);
    // The sign shows that points are given from A's side, not the landlord's.
    EXPECT_DOUBLE_EQ(json["farmers"]["adp"].get<double>(), -1.5);
    EXPECT_DOUBLE_EQ(json["decision_us"]["p50"].get<double>(), 3);
    EXPECT_DOUBLE_EQ(json["decision_us"]["max"].get<double>(), 5);
    EXPECT_EQ(json["stopped_by_time"], 2);
}

TEST(ArenaReportTest, PrintsATableOfTheSameFigures) {
    // The searches stop before each margin, so the table is tied to the rates and layout but not
    // to the rounding of the intervals.
    const std::string text = Report::Of("search", "greedy", 9, fourDeals()).Text();
    EXPECT_NE(text.find("search (A) against greedy (B): 4 deals"), std::string::npos) << text;
    EXPECT_NE(text.find("as landlord   0.750 +- "), std::string::npos) << text;
    EXPECT_NE(text.find("as farmers    0.250 +- "), std::string::npos) << text;
    EXPECT_NE(text.find("median 3.0 us, p99 5.0 us, max 5.0 us, 2 stopped by the time limit"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace SorrelDesktop::Arena
