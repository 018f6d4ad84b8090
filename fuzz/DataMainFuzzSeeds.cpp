// fuzz_datamain_seeds DIR: writes a few save files of different shapes into DIR as fuzzing seeds.
#include "framework/data/DataMainNrbf.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace Groundwork;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Lets the loop below make keys from plain numbers.
    const auto key = [](int k) { return static_cast<DataMainPeremen>(k); };
    DataMainTable onePair, everyKind, many;
    onePair.Set(DataMainPeremen::countCoin, {105, 0x1234});
    // This table mixes text, bool, float and an empty value; integers are covered by the pair
    // above and the loop below.
    everyKind.Set(DataMainPeremen::nLevel, {std::string("text"), 7});
    everyKind.Set(DataMainPeremen::countCoin, {true, 1});
    everyKind.Set(DataMainPeremen::speed, {1.5f, 0});
    everyKind.Set(DataMainPeremen::difficulty, {std::nullopt, 0});
    // Nine keys from 0 to 80 in steps of ten: k = 3 stores 3 under key 30.
    for (int k = 0; k < 9; ++k) many.Set(key(k * 10), {k, static_cast<std::uint16_t>(k)});
    const std::pair<const char*, DataMainTable> seeds[] = {
        {"never-filled", DataMainTable{}}, {"emptied", DataMainTable(4, 3, {})}, {"one-pair", onePair},
        {"every-kind", everyKind},         {"many", many}};
    for (const auto& [name, table] : seeds) {
        const auto bytes = WriteDataMainNrbf(table);
        std::ofstream out(std::string(argv[1]) + "/" + name + ".bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open shows up here too, as the stream stays failed. Opening creates no folders,
        // so a missing DIR ends the run at the first seed with exit code 1.
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s in %s\n", name, argv[1]);
            return 1;
        }
    }
    return 0;
}
