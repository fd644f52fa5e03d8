#include "engine/CartesianTree.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <vector>

namespace lumivo {
namespace {

// One step of a scenario: push a value, or pop (nullopt), then the expected
// maximum and size.
struct Step {
    bool push;
    double value;
    double max;
    int size;
};

TEST(CartesianTree, Sequences) {
    const std::vector<std::vector<Step>> scenarios = {
        // Equal values: the older stays above, the maximum survives a pop.
        {{true, 5, 5, 1}, {true, 5, 5, 2}, {false, 0, 5, 1}, {false, 0, 0, 0}},
        // 3, 1, 2: maximum 3, then 2, 2, then empty.
        {{true, 3, 3, 1},
         {true, 1, 3, 2},
         {true, 2, 3, 3},
         {false, 0, 2, 2},
         {false, 0, 2, 1},
         {false, 0, 0, 0}},
        // Pop on an empty queue does nothing.
        {{false, 0, 0, 0}, {true, 7, 7, 1}, {false, 0, 0, 0}, {false, 0, 0, 0}},
        // A rising run climbs the whole spine; a falling run builds it.
        {{true, 1, 1, 1},
         {true, 2, 2, 2},
         {true, 3, 3, 3},
         {false, 0, 3, 2},
         {true, 2.5, 3, 3},
         {true, 0.5, 3, 4},
         {false, 0, 3, 3},
         {false, 0, 2.5, 2},
         {false, 0, 0.5, 1}},
    };
    for (size_t s = 0; s < scenarios.size(); ++s) {
        CartesianTree<double> tree(10007);
        for (size_t i = 0; i < scenarios[s].size(); ++i) {
            const Step& step = scenarios[s][i];
            if (step.push)
                tree.Push(step.value);
            else
                tree.Pop();
            EXPECT_EQ(tree.Max(), step.max) << "scenario " << s << " step " << i;
            EXPECT_EQ(tree.Size(), step.size) << "scenario " << s << " step " << i;
        }
    }
}

// Long random runs on a small ring, emptied and refilled many times, against
// a plain deque.
TEST(CartesianTree, MatchesAPlainQueueAcrossRingWrapsAndRefills) {
    cv::RNG rng(7);
    for (int capacity : {1, 2, 3, 8}) {
        CartesianTree<double> tree(capacity);
        std::deque<double> plain;
        for (int i = 0; i < 20000; ++i) {
            const bool push = plain.empty() ||
                              (static_cast<int>(plain.size()) < capacity && rng.uniform(0, 2) == 0);
            if (push) {
                const double v = rng.uniform(0, 6); // small range: many equal values
                tree.Push(v);
                plain.push_back(v);
            } else {
                tree.Pop();
                plain.pop_front();
            }
            const double expected =
                plain.empty() ? 0 : *std::max_element(plain.begin(), plain.end());
            ASSERT_EQ(tree.Max(), expected) << "capacity " << capacity << " step " << i;
            ASSERT_EQ(tree.Size(), static_cast<int>(plain.size()));
        }
    }
}

} // namespace
} // namespace lumivo
