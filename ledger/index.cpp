#include "ledger/index.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ledger/layout.h"
#include "ledger/store.h"

namespace kes {

namespace {

// Reads the numbers of an index text in one pass, handing each to sink.
// Fields are separated by commas and line ends; spaces and tabs around a
// number are ignored; a DOS end-of-file mark (Ctrl-Z) ends the text. A
// number: optional sign, digits, an optional fraction (index numbers are
// single-precision values), an optional exponent. sink(value, whole) gets
// each number. Returns false with *fault set on the first field that is not
// a number.
template <class Sink>
bool scan_numbers(const std::string& text, Sink&& sink, std::string* fault, size_t limit) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (const void* z = std::memchr(p, 0x1a, text.size())) end = static_cast<const char*>(z);
    int line = 1;
    size_t count = 0;
    bool commaPending = false;  // a comma seen on this line: an empty field after it is a fault
    auto fail = [&](const std::string& why) {
        if (fault) *fault = why;
        return false;
    };
    auto at = [&] { return "line " + std::to_string(line) + ": "; };
    for (;;) {
        // the usual field first: an optional minus and at most nine digits
        // right before the separator (exact, and within range). The text
        // ends in Ctrl-Z or in the string's terminating zero, neither a
        // digit, so the digits need no check against the end.
        const char* q = p;
        {
            const char* d = p + (p < end && *p == '-');
            const char* const digits = d;
            uint64_t whole = 0;
            while (static_cast<unsigned char>(*d - '0') < 10) whole = whole * 10 + static_cast<uint64_t>(*d++ - '0');
            if (d > digits && d - digits < 10 && (d == end || *d == ',' || *d == '\r' || *d == '\n')) {
                if (++count > limit) return fail("holds far too many numbers");
                sink(digits != p ? -static_cast<double>(whole) : static_cast<double>(whole), true);
                if (d + 1 < end && d[0] == '\r' && d[1] == '\n') {
                    // the line ends as usual: the empty field between CR and LF is no fault
                    commaPending = false;
                    ++line;
                    p = d + 2;
                    if (p >= end) return true;
                    continue;
                }
                if (*d == ',') {
                    // the next field of the line follows (a comma is never the end)
                    commaPending = true;
                    p = d + 1;
                    continue;
                }
                q = d;
            }
        }
        const bool usual = q != p;
        if (!usual)
            while (q < end && *q != ',' && *q != '\r' && *q != '\n') ++q;
        if (q - p > 64) return fail(at() + "a field is far too long");
        const char* b = p;
        const char* e = q;
        while (b < e && (*b == ' ' || *b == '\t')) ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
        const char sep = q < end ? *q : '\0';
        if (usual) {
            // read above
        } else if (b == e) {
            // an empty field before a comma, or after one, is a fault; an empty line is not
            if (sep == ',' || commaPending) return fail(at() + "an empty number");
        } else {
            const std::string_view t(b, static_cast<size_t>(e - b));
            auto notNumber = [&] { return fail(at() + "'" + std::string(t.substr(0, 20)) + "' is not a number"); };
            size_t k = 0;
            const bool sign = t[0] == '-' || t[0] == '+';
            if (sign) ++k;
            size_t digits = 0;
            uint64_t whole = 0;  // wraps past 19 digits, refused below at 12
            while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
                whole = whole * 10 + (t[k] - '0');
                ++k;
                ++digits;
            }
            bool plain = true;  // sign and digits only
            if (k < t.size() && t[k] == '.') {
                plain = false;
                ++k;
                while (k < t.size() && t[k] >= '0' && t[k] <= '9') { ++k; ++digits; }
            }
            if (digits == 0 || digits > 12) return notNumber();
            if (k < t.size() && (t[k] == 'E' || t[k] == 'e')) {
                plain = false;
                ++k;
                if (k < t.size() && (t[k] == '-' || t[k] == '+')) ++k;
                size_t ed = 0;
                while (k < t.size() && t[k] >= '0' && t[k] <= '9') { ++k; ++ed; }
                if (ed == 0 || ed > 2) return notNumber();
            }
            if (k != t.size()) return notNumber();
            double v;
            if (plain) {
                // a whole number of at most 12 digits: exact, as strtod gives it
                v = t[0] == '-' ? -static_cast<double>(whole) : static_cast<double>(whole);
            } else {
                char buf[72];  // a field holds at most 64 characters
                t.copy(buf, t.size());
                buf[t.size()] = '\0';
                v = std::strtod(buf, nullptr);
            }
            if (!std::isfinite(v) || std::fabs(v) > 1e9)
                return fail(at() + "number " + std::string(t.substr(0, 20)) + " is out of range");
            if (++count > limit) return fail("holds far too many numbers");
            sink(v, std::floor(v) == v);
        }
        if (q >= end) return true;
        if (sep == ',') {
            commaPending = true;
        } else {
            commaPending = false;
            if (sep == '\n') ++line;
        }
        p = q + 1;
    }
}

// The readers below group the numbers as the item tables of the two files
// (ledger/layout.h, docs/FILES.md) list them: three per entry, seven per slot.
static_assert(kAccountIndexItems.size() == 3 && kTransactionIndexItems.size() == 7);

}  // namespace

std::optional<std::vector<AciEntry>> parse_account_index(const std::string& text, std::string* fault) {
    // the numbers go straight into their entries; a fault of the grouping is
    // told only when every field is a number
    std::vector<AciEntry> out;
    out.reserve(std::min<size_t>(1000, text.size() / 6 + 1));
    double group[3];
    size_t n = 0;
    size_t firstBroken = 0;  // entry (from 1) whose record or link is not whole
    bool groupWhole = true;  // the record and the link of this entry
    auto sink = [&](double v, bool whole) {
        const size_t k = n % 3;
        group[k] = v;
        if (k == 1) groupWhole = whole;
        if (k == 2) groupWhole = groupWhole && whole;
        if (++n % 3 != 0) return;
        if (!groupWhole && firstBroken == 0) firstBroken = n / 3;
        out.push_back(AciEntry{group[0], static_cast<int>(group[1]), static_cast<int>(group[2])});
    };
    std::string f;
    if (!scan_numbers(text, sink, &f, 3 * 1000)) {
        if (fault) *fault = f;
        return std::nullopt;
    }
    if (n % 3 != 0) {
        if (fault) *fault = "an entry is not three numbers (" + std::to_string(n) + " numbers in all)";
        return std::nullopt;
    }
    if (firstBroken != 0) {
        if (fault) *fault = "entry " + std::to_string(firstBroken) + ": record and link must be whole numbers";
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<TriSlot>> parse_transaction_index(const std::string& text, std::string* fault) {
    std::vector<TriSlot> out;
    out.reserve(std::min<size_t>(2000, text.size() / 14 + 1));
    int group[7];
    size_t n = 0;
    size_t firstBroken = 0;  // slot (from 1) holding a number that is not whole
    size_t k = 0;  // the number's place in its slot
    auto sink = [&](double v, bool whole) {
        if (!whole && firstBroken == 0) firstBroken = n / 7 + 1;
        group[k] = static_cast<int>(v);
        ++n;
        if (++k < 7) return;
        k = 0;
        TriSlot s;
        s.day = group[0];
        for (int chain = 0; chain < 3; ++chain) {
            s.older[chain] = group[1 + 2 * chain];
            s.newer[chain] = group[2 + 2 * chain];
        }
        out.push_back(s);
    };
    std::string f;
    if (!scan_numbers(text, sink, &f, 7 * 2000)) {
        if (fault) *fault = f;
        return std::nullopt;
    }
    if (n % 7 != 0) {
        if (fault) *fault = "a slot is not seven numbers (" + std::to_string(n) + " numbers in all)";
        return std::nullopt;
    }
    if (firstBroken != 0) {
        if (fault) *fault = "slot " + std::to_string(firstBroken) + ": numbers must be whole";
        return std::nullopt;
    }
    return out;
}

// The decimal digits of v at p (the form std::to_string gives); the end.
static char* put_int(char* p, long long v) { return std::to_chars(p, p + 20, v).ptr; }
constexpr size_t kIntRoom = 20;  // digits and sign of any long long

// The texts are written into one string sized for the longest numbers and
// cut to what was written.
std::string format_account_index(const OpenLedger& L) {
    const int n = std::clamp<int>(L.accountCount, 0, kMaxAccounts);
    std::string s(static_cast<size_t>(n) * (40 + 2 * kIntRoom + 4), '\0');
    char* p = s.data();
    for (int i = 1; i <= n; ++i) {
        int rec = L.accountRecords[i];
        int head = (rec > 0 && rec >= 5 && rec <= 304) ? L.accountNewest[rec - 4] : 0;
        const double v = L.accountNumbers[i];
        if (std::floor(v) == v && std::fabs(v) < 1e9) {
            p = put_int(p, static_cast<long long>(v));
        } else {
            char buf[40];
            const int len = std::snprintf(buf, sizeof buf, "%.7g", v);
            std::memcpy(p, buf, static_cast<size_t>(len));
            p += len;
        }
        *p++ = ',';
        p = put_int(p, rec);
        *p++ = ',';
        p = put_int(p, head);
        *p++ = '\r';
        *p++ = '\n';
    }
    s.resize(static_cast<size_t>(p - s.data()));
    return s;
}

std::string format_tri_slots(const std::vector<TriSlot>& slots, TriForm form) {
    std::string s(slots.size() * (7 * kIntRoom + 12), '\0');
    char* p = s.data();
    for (const TriSlot& t : slots) {
        p = put_int(p, t.day);
        for (int k = 0; k < 3; ++k) {
            if (form == TriForm::FourLines) {
                *p++ = '\r';
                *p++ = '\n';
            } else {
                *p++ = ',';
            }
            p = put_int(p, t.older[k]);
            *p++ = ',';
            p = put_int(p, t.newer[k]);
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    s.resize(static_cast<size_t>(p - s.data()));
    return s;
}

std::string format_transaction_index(const OpenLedger& L, TriForm form) {
    std::vector<TriSlot> slots;
    for (int r = 1; r <= L.transactionSlots && r <= kMaxTransactions; ++r) {
        TriSlot t;
        t.day = L.transactionDays[r];
        for (int k = 0; k < 3; ++k) {
            t.older[k] = L.transactionLinks[k + 1][r];
            t.newer[k] = L.transactionBackLinks[k + 1][r];
        }
        slots.push_back(t);
    }
    return format_tri_slots(slots, form);
}

}  // namespace kes
