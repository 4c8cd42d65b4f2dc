// InflateFrame: the stated size bounds the output, and so does the reader's frame limit.
#include <gtest/gtest.h>

#include <zlib.h>

#include "support/tagbuilder.h"
#include "tags/zlibmodule.h"

namespace norvik {
namespace {

QByteArray Deflate(const QByteArray& data) {
  // compressBound gives the worst case, so compress2 cannot run out of room. It takes size as the
  // capacity and sets it to the length written, to which out is then cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  QByteArray out(static_cast<qsizetype>(size), '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.constData()),
                           static_cast<uLong>(data.size()), 9);
  EXPECT_EQ(rc, Z_OK);
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

TEST(InflateFrame, TheStatedSizeBoundsTheResult) {
  // The explicit length is needed because the text starts with a zero byte, where a plain string
  // would end. The 20 bytes are that zero and 19 characters, so the case with 7 expects the zero
  // and "twenty".
  const QByteArray text = QByteArray("\0twenty bytes of text", 20);
  struct Case { const char* what; std::int64_t stated; QByteArray expected; };
  const Case cases[] = {
      {"stated size equal to the inflated size", 20, text},
      {"stated size above it: the inflated length", 500, text},
      {"stated size below it: only that much", 7, text.left(7)},
  };
  for (const Case& c : cases) {
    QByteArray body = Deflate(text);
    const std::optional<std::int64_t> n = InflateFrame(body, c.stated);
    ASSERT_TRUE(n) << c.what;
    EXPECT_EQ(*n, c.expected.size()) << c.what;
    EXPECT_EQ(body, c.expected) << c.what;
  }
}

TEST(InflateFrame, OutputNeverExceedsOneByteOverTheFrameLimit) {
  // The expected size holds only while kMaxInflatedFrameSize is below 50000; a higher limit needs
  // more data here. Two of the stated sizes do not fit a signed 32-bit integer.
  const QByteArray big(50000, 'z');
  for (const std::int64_t stated : {std::int64_t{50000}, std::int64_t{1} << 31,
                                    std::int64_t{0xFFFFFFFF}}) {
    QByteArray body = Deflate(big);
    const std::optional<std::int64_t> n = InflateFrame(body, stated);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, kMaxInflatedFrameSize + 1) << stated;
    EXPECT_EQ(body.size(), kMaxInflatedFrameSize + 1);
  }
}

TEST(InflateFrame, DamagedStreamsGiveWhatWasInflated) {
  const QByteArray text("a stream that lacks its end");
  // A zlib stream ends in a 4-byte checksum, so this cut removes no text and all of it must come
  // back.
  QByteArray cut = testing::ZlibStored(text).chopped(4);  // no checksum
  std::optional<std::int64_t> n = InflateFrame(cut, 100);
  ASSERT_TRUE(n);
  EXPECT_EQ(cut, text);

  QByteArray numbers;
  // Gives "0 7919 5831 " and so on, digits varied enough that half the stream still holds only
  // part of the text.
  for (int i = 0; numbers.size() < 3000; ++i) numbers += QByteArray::number(i * 7919 % 10007) + ' ';
  QByteArray half = Deflate(numbers);
  half.truncate(half.size() / 2);
  // The full size is stated, so a shorter result can come only from the cut.
  n = InflateFrame(half, numbers.size());
  ASSERT_TRUE(n);
  EXPECT_GT(*n, 0);
  EXPECT_LT(*n, numbers.size());
  EXPECT_EQ(half, numbers.left(static_cast<qsizetype>(*n)));
}

TEST(InflateFrame, NothingToInflateIsAnError) {
  QByteArray body = Deflate("text");
  EXPECT_FALSE(InflateFrame(body, 0));  // stated size 0
  QByteArray empty;
  EXPECT_FALSE(InflateFrame(empty, 10));
  // The first byte, 'n' (0x6E), does not name the deflate method in its low four bits, so
  // inflation stops at the header. Unlike the cut streams above, there is no output to keep.
  QByteArray garbage("not a zlib stream");
  EXPECT_FALSE(InflateFrame(garbage, 10));  // nothing produced
}

}  // namespace
}  // namespace norvik
