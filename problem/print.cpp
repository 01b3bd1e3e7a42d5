// The echo of the model, written right after reading and before the normal form, so costs and
// senses appear as the file states them and ">=" rows in their stored, negated "<=" form.
#include "problem/problem.hpp"
#include "problem/text.hpp"

namespace zoip {

namespace {

// A term of the echo: "+" before a non-negative coefficient, the number's own sign otherwise.
void print_term(Text& out, int coefficient, int j) {
    if (coefficient >= 0)
        put(out, '+');
    put_number(out, coefficient);
    put(out, 'x');
    put_number(out, j);
    put(out, ' ');
}

const char* relation_text(int code) {
    switch (code) {
    case rel_less_equal:
        return "<= ";
    case rel_less:
        return "< ";
    case rel_equal:
        return "= ";
    case rel_greater:
        return "> ";
    default:
        return ">= ";
    }
}

} // namespace

void print_problem(const Problem& problem, TextSink sink) {
    Text out;
    out.sink = sink;
    put(out, "\n\n");
    put(out, problem.c[0] == -1 ? " MIN Z = " : " MAX Z = ");
    for (int j = 1; j <= problem.n; ++j)
        print_term(out, problem.c[j], j);
    put(out, "\n\n s.a.\n");
    for (int i = 1; i <= problem.m; ++i) {
        put(out, "         ");
        for (int j = 1; j <= problem.n; ++j)
            print_term(out, problem.a[i][j], j);
        put(out, relation_text(problem.rel[i]));
        put_number(out, problem.b[i]);
        put(out, '\n');
    }
    flush_text(out);
}

} // namespace zoip
