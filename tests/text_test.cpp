// The text writer the program prints through: pieces that straddle the end of its buffer, the
// numbers a C++ stream would write (the int extremes included), every byte handed to the sink
// in order and flushed once, and standard output left alone once a write to it has failed.
#include "problem/text.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace zoip {
namespace {

// A sink that keeps what it is handed: the bytes, the size of every piece, the flushes.
struct Recorder {
    std::string bytes;
    std::vector<std::size_t> pieces;
    int flushes = 0;
};

TextSink recording(Recorder& recorder) {
    return {[](void* target, const char* bytes, std::size_t size) {
                auto& kept = *static_cast<Recorder*>(target);
                kept.bytes.append(bytes, size);
                kept.pieces.push_back(size);
            },
            [](void* target) { ++static_cast<Recorder*>(target)->flushes; }, &recorder};
}

struct PieceCase {
    std::string name;
    std::size_t before; // bytes put one by one first
    std::size_t piece;  // then one piece of this length
};

void PrintTo(const PieceCase& c, std::ostream* out) {
    *out << c.name;
}

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, ReachTheSinkWholeAndInOrder) {
    const PieceCase& c = GetParam();
    constexpr std::size_t room = sizeof(Text{}.bytes);
    std::string expected;
    for (std::size_t k = 0; k < c.before; ++k)
        expected += static_cast<char>('a' + k % 26);
    std::string piece;
    for (std::size_t k = 0; k < c.piece; ++k)
        piece += static_cast<char>('0' + k % 10);
    Recorder recorder;
    Text text;
    text.sink = recording(recorder);
    for (const char ch : expected)
        put(text, ch);
    put(text, piece);
    expected += piece;
    flush_text(text);
    EXPECT_EQ(recorder.bytes, expected);
    EXPECT_EQ(recorder.flushes, 1);
    for (const std::size_t size : recorder.pieces) {
        EXPECT_GT(size, 0u);
        EXPECT_LE(size, room);
    }
    EXPECT_EQ(text.size, 0u);
}

constexpr std::size_t room = sizeof(Text{}.bytes);

INSTANTIATE_TEST_SUITE_P(Text, Pieces,
                         ::testing::Values(PieceCase{"Empty", 0, 0}, PieceCase{"Short", 3, 5},
                                           PieceCase{"FillsTheBufferExactly", room - 7, 7},
                                           PieceCase{"OneByteOver", room - 7, 8},
                                           PieceCase{"CharOnAFullBuffer", room, 1},
                                           PieceCase{"LongerThanTwoBuffers", 1, 2 * room + 3},
                                           PieceCase{"LongPieceOnAFullBuffer", room, room}),
                         [](const ::testing::TestParamInfo<PieceCase>& info) {
                             return info.param.name;
                         });

TEST(Text, NumbersAreWhatAStreamWrites) {
    const std::vector<long long> numbers = {
        0, -1, 1, 9, 10, -10, 123456, INT_MAX, INT_MIN, INT_MAX + 1LL, LLONG_MIN, LLONG_MAX};
    Recorder recorder;
    Text text;
    text.sink = recording(recorder);
    std::ostringstream stream;
    for (const long long number : numbers) {
        put_number(text, number);
        put(text, ' ');
        stream << number << ' ';
    }
    flush_text(text);
    EXPECT_EQ(recorder.bytes, stream.str());
}

TEST(Text, ConsoleStreamIsStdCout) {
    std::ostringstream caught;
    std::streambuf* const console = std::cout.rdbuf(caught.rdbuf());
    Text text;
    text.sink = console_stream();
    put(text, "Z = ");
    put_number(text, -42);
    flush_text(text);
    print_to_console("\n");
    std::cout.rdbuf(console);
    EXPECT_EQ(caught.str(), "Z = -42\n");
}

// Once an operation on the stream has failed, the sink writes nothing more, even where a later
// write would go through, as a C++ stream that has gone bad writes nothing more. The failure
// here: a read from a stream open only for writing.
TEST(Text, FileOutputWritesNothingAfterAFailure) {
    const std::string path = ::testing::TempDir() + "zoip_text_test.txt";
    std::FILE* const file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    Text text;
    text.sink = file_output(file);
    put(text, "kept");
    flush_text(text);
    EXPECT_EQ(std::fgetc(file), EOF);
    ASSERT_TRUE(std::ferror(file));
    put(text, " lost");
    flush_text(text);
    std::fclose(file);
    std::ifstream written(path);
    const std::string read((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(read, "kept");
    std::remove(path.c_str());
}

} // namespace
} // namespace zoip
