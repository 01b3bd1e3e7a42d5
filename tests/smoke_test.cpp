/*
 * Parses one small in-memory problem.
 */
#include "problem/problem.hpp"
#include <gtest/gtest.h>
TEST(Smoke, ReadsExample) {
    zoip::Problem p;
    auto r = zoip::parse_problem("n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n", p);
    ASSERT_TRUE(r.ok) << r.message;
    // The ">=" row is stored negated: 2 becomes -2.
    EXPECT_EQ(p.b[1], -2);
}
