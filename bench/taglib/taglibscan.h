// The TagLib anchor of bench_build: the same fields read by TagLib, on several threads.
// Built only when pkg-config finds TagLib; outside the product.
#pragma once

#include <QByteArray>

#include <vector>

namespace norvik::bench {

// Reads title, artist, album and comment of every file with TagLib (ID3v2 and ID3v1, the
// fast read style, no audio properties), spread over threads. Returns the seconds it
// took; fieldBytes gets the UTF-8 bytes of the fields read, so nothing is optimised away.
double TagLibScan(const std::vector<QByteArray>& paths, int threads, long long& fieldBytes);

}  // namespace norvik::bench
