// libFuzzer target: any bytes given to the board data reader end in records
// or one error naming a line, and every record of a map lies on the map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "digging/BoardDataFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    long long records = 0;
    int maxPos = -1;
    auto r = ReadBoardData(text, "fuzz.json", [&](int pos, bool, bool) {
        ++records;
        if (pos > maxPos) maxPos = pos;
    });
    if (!r) {
        if (r.Error().rfind("fuzz.json: line ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (r.Value().Form == BoardDataShape::FileForm::Map) {
        long long n = r.Value().AmountOnRow;
        if (n < 1 || n > BoardDataLimits{}.MaxAmountOnRow || maxPos >= n * n || records > n * n) __builtin_trap();
    }
    return 0;
}
