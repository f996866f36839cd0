#include "platform/console.h"

namespace kes {

int key_alt_letter(char letter) {
    // PC scan codes of the letter keys, by keyboard row.
    static constexpr int kScan[26] = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
    };
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z') return kNoKey;
    return kExt + kScan[letter - 'A'];
}

}  // namespace kes
