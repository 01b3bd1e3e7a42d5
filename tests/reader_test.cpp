// The reader in process: the record it stores (">=" rows negated, the other relations kept as
// read, position 0 of every array), the sizes it refuses before allocating anything, and the
// sizes whose entry counts do not fit, which allocate_problem refuses.
#include "problem/problem.hpp"
#include "problem/scan.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zoip {
namespace {

struct StoredCase {
    std::string name;
    std::string text;
    int n;
    int m;
    std::vector<int> c;              // all n + 2 entries
    std::vector<std::vector<int>> a; // rows 1..m, each with its position 0
    std::vector<int> b;              // all m + 1 entries
    std::vector<int> rel;            // rows 1..m
};

void PrintTo(const StoredCase& stored, std::ostream* out) {
    *out << stored.name;
}

std::vector<StoredCase> stored_cases() {
    return {
        {"GreaterEqualExample",
         "n = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n",
         3,
         1,
         {-1, 3, 2, 4, 0},
         {{0, -1, -1, -1}},
         {0, -2},
         {rel_less_equal}},
        {"GreaterEqualRowWithZero",
         "n = 5;\nm = 1;\nmax z = 1 2 3 4 5\n11 -6 0 3 -3 >= 3\n",
         5,
         1,
         {1, 1, 2, 3, 4, 5, 0},
         {{0, -11, 6, 0, -3, 3}},
         {0, -3},
         {rel_less_equal}},
        {"OtherRelationsKeptAsRead",
         "n = 2;\nm = 4;\nMAX z = -1 0\n1 -2 <= 3\n-4 5 < -6\n7 8 = 9\n-1 -1 > -2\n",
         2,
         4,
         {1, -1, 0, 0},
         {{0, 1, -2}, {0, -4, 5}, {0, 7, 8}, {0, -1, -1}},
         {0, 3, -6, 9, -2},
         {rel_less_equal, rel_less, rel_equal, rel_greater}},
        {"LargestMagnitudes",
         "n = 1;\nm = 1;\nMIN z = -2147483646\n-715827882 >= 0\n",
         1,
         1,
         {-1, -2147483646, 0},
         {{0, 715827882}},
         {0, 0},
         {rel_less_equal}},
        {"NoRows", "n = 2;\nm = 0;\nmin z = 5 -7\n", 2, 0, {-1, 5, -7, 0}, {}, {0}, {}},
        {"ByteOrderMarkSkipped",
         "\xef\xbb\xbfn = 3;\nm = 1;\nmin z = 3 2 4\n1 1 1 >= 2\n",
         3,
         1,
         {-1, 3, 2, 4, 0},
         {{0, -1, -1, -1}},
         {0, -2},
         {rel_less_equal}},
        {"LoneCarriageReturns",
         "n = 2;\rm = 1;\rmax z = 1 2\r3 4 < 5\r",
         2,
         1,
         {1, 1, 2, 0},
         {{0, 3, 4}},
         {0, 5},
         {rel_less}},
    };
}

class StoredRecord : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredRecord, HoldsTheModelWithGreaterEqualRowsNegated) {
    const StoredCase& expected = GetParam();
    Problem problem;
    const ReadResult read = parse_problem(expected.text, problem);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.message, "");
    EXPECT_EQ(problem.n, expected.n);
    EXPECT_EQ(problem.m, expected.m);
    EXPECT_EQ(problem.c, expected.c);
    EXPECT_EQ(problem.b, expected.b);
    ASSERT_EQ(problem.a.size(), static_cast<std::size_t>(expected.m) + 1);
    ASSERT_EQ(problem.a[0].size(), static_cast<std::size_t>(expected.n) + 1);
    EXPECT_EQ(problem.a[0][0], 0);
    for (int i = 1; i <= expected.m; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(problem.a[i], expected.a[i - 1]);
        EXPECT_EQ(problem.rel[i], expected.rel[i - 1]);
    }
    EXPECT_EQ(problem.rel.size(), static_cast<std::size_t>(expected.m) + 1);
    EXPECT_EQ(problem.slack.size(), static_cast<std::size_t>(expected.m) + 1);
}

INSTANTIATE_TEST_SUITE_P(Files, StoredRecord, ::testing::ValuesIn(stored_cases()),
                         [](const auto& info) { return info.param.name; });

// A header that the rest of the file cannot honour is refused before any array exists, so a
// few bytes cannot make the program claim gigabytes.
struct RefusedHeader {
    std::string name;
    std::string text;
};

void PrintTo(const RefusedHeader& refused, std::ostream* out) {
    *out << refused.name;
}

class HeaderRefused : public ::testing::TestWithParam<RefusedHeader> {};

TEST_P(HeaderRefused, BeforeAnythingIsAllocated) {
    Problem problem;
    const ReadResult read = parse_problem(GetParam().text, problem);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.message, "");
    EXPECT_TRUE(problem.c.empty());
    EXPECT_TRUE(problem.a.empty());
    EXPECT_TRUE(problem.b.empty());
    EXPECT_TRUE(problem.rel.empty());
    EXPECT_TRUE(problem.slack.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HeaderRefused,
    ::testing::Values(
        RefusedHeader{"HugeN", "n = 2000000000;\nm = 1;\nmin z = 1 2 3\n1 1 1 >= 2\n"},
        RefusedHeader{"HugeM", "n = 3;\nm = 2000000000;\nmin z = 1 2 3\n1 1 1 >= 2\n"},
        RefusedHeader{"LargestSizes", "n = 2147483647;\nm = 2147483647;\nmin z = 1\n"},
        RefusedHeader{"TwoCostsInTwoBytes", "n = 2;\nm = 0;\n1"},
        RefusedHeader{"NZero", "n = 0;\nm = 0;\nmin z = 1\n"},
        RefusedHeader{"MNegative", "n = 1;\nm = -1;\nmin z = 1\n"}),
    [](const auto& info) { return info.param.name; });

// Sizes whose entry counts do not fit in an int (n + 2 costs, m + 1 rows) or that are negative
// cannot be allocated: a refusal, never an exception or a wrapped size.
struct Sizes {
    std::string name;
    int n;
    int m;
};

void PrintTo(const Sizes& sizes, std::ostream* out) {
    *out << sizes.name;
}

class AllocationRefused : public ::testing::TestWithParam<Sizes> {};

TEST_P(AllocationRefused, ReturnsFalse) {
    Problem problem;
    problem.n = GetParam().n;
    problem.m = GetParam().m;
    EXPECT_FALSE(allocate_problem(problem));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AllocationRefused,
                         ::testing::Values(Sizes{"CostCountBeyondInt", INT_MAX, 0},
                                           Sizes{"CostCountAtIntPlusOne", INT_MAX - 1, 1},
                                           Sizes{"RowCountBeyondInt", 1, INT_MAX},
                                           Sizes{"NegativeN", -1, 0}, Sizes{"NegativeM", 1, -1},
                                           Sizes{"SmallestSizes", INT_MIN, INT_MIN}),
                         [](const auto& info) { return info.param.name; });

// Whole rows past m are left unread, and the result names the line of the first; a partial
// row there names none.
TEST(RowsPastM, ResultNamesTheLineOfTheFirst) {
    const std::string file = "n = 2;\nm = 1;\nmax z = 1 1\n1 1 <= 1\n\n1 0 <= 0\n0 1 <= 0\n";
    Problem problem;
    const ReadResult read = parse_problem(file, problem);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(problem.m, 1);
    EXPECT_EQ(read.rows_past_m_line, 6);
    EXPECT_EQ(read.note, "Linha 6: aviso: o arquivo tem mais restricoes do que m = 1; as que vem "
                         "a partir desta linha nao foram lidas (confira m)!\n");
    Problem partial;
    const ReadResult none =
        parse_problem("n = 2;\nm = 1;\nmax z = 1 1\n1 1 <= 1\n1 0 <=\n", partial);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.rows_past_m_line, 0);
    EXPECT_EQ(none.note, "");
}

// The reader over a file, through the smallest window, must judge every file as it does the
// same bytes in memory: the window's refills fall inside words, numbers and CR LF pairs. A file
// of unknown length (a pipe) differs only where the whole file is too short for its header:
// that is found at its end instead of at once.
std::vector<std::string> reader_texts() {
    std::vector<std::string> texts;
    for (const StoredCase& stored : stored_cases())
        texts.push_back(stored.text);
    for (const auto& entry : std::filesystem::directory_iterator(ZOIP_TEST_DATA "/bad")) {
        std::ifstream file(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    texts.push_back("n = 2;\r\nm = 1;\r\nmin z = " + std::string(300, ' ') + "1 2\r\n" +
                    std::string(70, '0') + "1 -1 >= " + std::string(63, '\r') + "1\r\n");
    texts.push_back("n = 1;\nm = 0;\n" + std::string(200, 'k') + " z = 1\n");
    texts.push_back("n = 1;\nm = 1;\nmin z = 1\n1 " + std::string(200, '<') + " 1\n");
    texts.push_back("n = 1;\nm = 0;\nmin z = " + std::string(200, '7') + "\n");
    return texts;
}

ReadResult read_through_file(const std::string& text, bool length_known, Problem& problem) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return refused("tmpfile");
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    const ReadResult read =
        read_data(file, length_known ? static_cast<long long>(text.size()) : -1, problem, 64);
    std::fclose(file);
    return read;
}

void expect_same_record(const Problem& got, const Problem& expected) {
    EXPECT_EQ(got.n, expected.n);
    EXPECT_EQ(got.m, expected.m);
    EXPECT_EQ(got.c, expected.c);
    EXPECT_EQ(got.a, expected.a);
    EXPECT_EQ(got.b, expected.b);
    EXPECT_EQ(got.rel, expected.rel);
    EXPECT_EQ(got.slack.size(), expected.slack.size());
}

TEST(StreamRead, SmallWindowJudgesEveryFileAsInMemory) {
    int compared = 0;
    for (const std::string& text : reader_texts()) {
        SCOPED_TRACE(text.substr(0, 80));
        Problem in_memory;
        const ReadResult expected = parse_problem(text, in_memory);
        for (const bool length_known : {true, false}) {
            Problem streamed;
            const ReadResult got = read_through_file(text, length_known, streamed);
            const bool short_file = expected.message.rfind("O arquivo dados.txt e curto", 0) == 0;
            if (!length_known && short_file) {
                EXPECT_FALSE(got.ok);
                continue;
            }
            EXPECT_EQ(got.ok, expected.ok) << length_known;
            EXPECT_EQ(got.message, expected.message) << length_known;
            expect_same_record(streamed, in_memory);
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

// With the length unknown nothing is allocated ahead of the items that came: a header of two
// billion variables gets its costs' worth of memory and then the short-file message, with
// the record released.
TEST(StreamRead, UnknownLengthAllocatesAsItemsArrive) {
    Problem problem;
    const ReadResult read =
        read_through_file("n = 2000000000;\nm = 2000000000;\nmin z = 1 2 3\n", false, problem);
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.out_of_memory);
    EXPECT_EQ(read.message,
              "O arquivo dados.txt e curto demais para n = 2000000000 e m = 2000000000!\n");
    EXPECT_TRUE(problem.c.empty());
    EXPECT_TRUE(problem.a.empty());
}

} // namespace
} // namespace zoip
