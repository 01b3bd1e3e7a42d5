// The bundled example, end to end.
#include "harness.hpp"

#include <gtest/gtest.h>

namespace zoip::testing {

TEST(Example, BundledFileGivesItsOptimum) {
    const ProgramRun run = run_program(read_file(ZOIP_EXAMPLES "/orcamento/dados.txt"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // With the trace on, each test that ends a branch says so between the echo and the result.
    const std::string fathomed =
        trace ? " <Solucao viavel>\n <Todos os descendentes pioram a solucao>\n"
                " <Todos os descendentes pioram a solucao>\n"
                " <existe i: b[i] - @sum( a[i][j]*x[j] ) - @sum( min( 0, a[i][j] ) ) < 0>\n"
              : "";
    EXPECT_EQ(run.out, "\n\n MIN Z = +3x1 +2x2 +4x3 \n\n s.a.\n         -1x1 -1x2 -1x3 <= -2\n" +
                           fathomed +
                           "\n\n[Resultado]\n A solucao otima e X = [ 1 1 0 ]   Z = 5\n");
}

} // namespace zoip::testing
