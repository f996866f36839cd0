#include "ledger/index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledger/store.h"

namespace kes {

namespace {

// Splits text into numeric tokens. Numbers: optional sign, digits, an
// optional fraction (index numbers are single-precision values), an optional
// exponent. Returns false on a token that is not a number.
bool tokenize(const std::string& text, std::vector<double>& out, std::string* fault, size_t limit) {
    size_t i = 0, n = text.size();
    int line = 1;
    // every number takes a digit and, but for the last, a separator: room
    // for all of them at once saves growing the vector through copies
    out.reserve(std::min(limit + 1, n / 2 + 1));
    // the current field, text[tokStart, tokStart + tokLen), read in place
    size_t tokStart = 0, tokLen = 0;
    auto blank = [&] {
        for (size_t j = tokStart; j < tokStart + tokLen; ++j)
            if (text[j] != ' ' && text[j] != '\t') return false;
        return true;
    };
    auto flush = [&](bool separatorSeen) -> bool {
        // trim spaces
        size_t b = tokStart, e = tokStart + tokLen;
        tokLen = 0;
        while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
        while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
        const std::string_view t(text.data() + b, e - b);
        if (t.empty()) {
            // an empty field between two commas is a fault; empty lines are not
            return !separatorSeen;
        }
        // strict number syntax
        size_t k = 0;
        if (t[k] == '-' || t[k] == '+') ++k;
        size_t digits = 0;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') { ++k; ++digits; }
        if (k < t.size() && t[k] == '.') {
            ++k;
            while (k < t.size() && t[k] >= '0' && t[k] <= '9') { ++k; ++digits; }
        }
        if (digits == 0 || digits > 12) {
            if (fault) *fault = "line " + std::to_string(line) + ": '" + std::string(t.substr(0, 20)) + "' is not a number";
            return false;
        }
        if (k < t.size() && (t[k] == 'E' || t[k] == 'e')) {
            ++k;
            if (k < t.size() && (t[k] == '-' || t[k] == '+')) ++k;
            size_t ed = 0;
            while (k < t.size() && t[k] >= '0' && t[k] <= '9') { ++k; ++ed; }
            if (ed == 0 || ed > 2) k = std::string::npos;
        }
        if (k != t.size()) {
            if (fault) *fault = "line " + std::to_string(line) + ": '" + std::string(t.substr(0, 20)) + "' is not a number";
            return false;
        }
        double v;
        if (k == digits + (t[0] == '-' || t[0] == '+' ? 1u : 0u)) {
            // a whole number of at most 12 digits: exact, as strtod gives it
            int64_t u = 0;
            for (size_t j = t.size() - digits; j < t.size(); ++j) u = u * 10 + (t[j] - '0');
            v = t[0] == '-' ? -static_cast<double>(u) : static_cast<double>(u);
        } else {
            char buf[72];  // a field holds at most 64 characters
            t.copy(buf, t.size());
            buf[t.size()] = '\0';
            v = std::strtod(buf, nullptr);
        }
        if (!std::isfinite(v) || std::fabs(v) > 1e9) {
            if (fault) *fault = "line " + std::to_string(line) + ": number " + std::string(t.substr(0, 20)) + " is out of range";
            return false;
        }
        out.push_back(v);
        if (out.size() > limit) {
            if (fault) *fault = "holds far too many numbers";
            return false;
        }
        return true;
    };
    bool commaPending = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == 0x1a) break;  // DOS end of file
        if (c == ',') {
            if (!flush(true)) {
                if (fault && fault->empty()) *fault = "line " + std::to_string(line) + ": an empty number";
                return false;
            }
            commaPending = true;
        } else if (c == '\r' || c == '\n') {
            bool hadTok = !blank();
            if (!hadTok && commaPending) {
                if (fault) *fault = "line " + std::to_string(line) + ": an empty number";
                return false;
            }
            if (!flush(false)) return false;
            commaPending = false;
            if (c == '\n') ++line;
        } else {
            if (tokLen++ == 0) tokStart = i;
            if (tokLen > 64) {
                if (fault) *fault = "line " + std::to_string(line) + ": a field is far too long";
                return false;
            }
        }
    }
    if (commaPending && blank()) {
        if (fault) *fault = "line " + std::to_string(line) + ": an empty number";
        return false;
    }
    return flush(false);
}

bool integral(double v) { return std::floor(v) == v; }

}  // namespace

std::optional<std::vector<AciEntry>> parse_account_index(const std::string& text, std::string* fault) {
    std::vector<double> v;
    std::string f;
    if (!tokenize(text, v, &f, 3 * 1000)) {
        if (fault) *fault = f;
        return std::nullopt;
    }
    if (v.size() % 3 != 0) {
        if (fault) *fault = "an entry is not three numbers (" + std::to_string(v.size()) + " numbers in all)";
        return std::nullopt;
    }
    std::vector<AciEntry> out;
    out.reserve(v.size() / 3);
    for (size_t i = 0; i < v.size(); i += 3) {
        if (!integral(v[i + 1]) || !integral(v[i + 2])) {
            if (fault) *fault = "entry " + std::to_string(i / 3 + 1) + ": record and link must be whole numbers";
            return std::nullopt;
        }
        out.push_back(AciEntry{v[i], static_cast<int>(v[i + 1]), static_cast<int>(v[i + 2])});
    }
    return out;
}

std::optional<std::vector<TriSlot>> parse_transaction_index(const std::string& text, std::string* fault) {
    std::vector<double> v;
    std::string f;
    if (!tokenize(text, v, &f, 7 * 2000)) {
        if (fault) *fault = f;
        return std::nullopt;
    }
    if (v.size() % 7 != 0) {
        if (fault) *fault = "a slot is not seven numbers (" + std::to_string(v.size()) + " numbers in all)";
        return std::nullopt;
    }
    std::vector<TriSlot> out;
    out.reserve(v.size() / 7);
    for (size_t i = 0; i < v.size(); i += 7) {
        for (size_t j = 0; j < 7; ++j) {
            if (!integral(v[i + j])) {
                if (fault) *fault = "slot " + std::to_string(i / 7 + 1) + ": numbers must be whole";
                return std::nullopt;
            }
        }
        TriSlot s;
        s.day = static_cast<int>(v[i]);
        for (int k = 0; k < 3; ++k) {
            s.older[k] = static_cast<int>(v[i + 1 + 2 * k]);
            s.newer[k] = static_cast<int>(v[i + 2 + 2 * k]);
        }
        out.push_back(s);
    }
    return out;
}

static std::string num(double v) {
    char buf[32];
    if (integral(v) && std::fabs(v) < 1e9) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

std::string format_account_index(const OpenLedger& L) {
    std::string s;
    for (int i = 1; i <= L.accountCount && i <= kMaxAccounts; ++i) {
        int rec = L.accountRecords[i];
        int head = (rec > 0 && rec >= 5 && rec <= 304) ? L.accountNewest[rec - 4] : 0;
        s += num(L.accountNumbers[i]) + "," + std::to_string(rec) + "," + std::to_string(head) + "\r\n";
    }
    return s;
}

std::string format_tri_slots(const std::vector<TriSlot>& slots, TriForm form) {
    std::string s;
    for (const TriSlot& t : slots) {
        if (form == TriForm::FourLines) {
            s += std::to_string(t.day) + "\r\n";
            for (int k = 0; k < 3; ++k)
                s += std::to_string(t.older[k]) + "," + std::to_string(t.newer[k]) + "\r\n";
        } else {
            s += std::to_string(t.day);
            for (int k = 0; k < 3; ++k)
                s += "," + std::to_string(t.older[k]) + "," + std::to_string(t.newer[k]);
            s += "\r\n";
        }
    }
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
