// The program's listings of the directories it looks into: each directory
// is read once and its names kept, so that proving a file absent (a report
// not yet written, a journal, a leftover) costs a hash lookup instead of a
// pass over every entry of a crowded directory.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/hostfs.h"

namespace kes {

namespace {

constexpr unsigned char kGone = 0xFF;  // type of an entry removed since the listing

unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

uint64_t folded_hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ fold(static_cast<unsigned char>(c))) * 1099511628211ull;
    return h;
}

bool same_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// What a listing is taken for: a lookup (kept while the directory's times
// are unchanged), a screen (kept only when no change can have gone unseen
// within the clock tick it was read in), or read anew whatever it holds.
enum class Need { Kept, Current, Fresh };

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    // the directory's times when it was listed or last changed by the program
    struct timespec mtime {};
    struct timespec ctime {};
    // the directory had not changed since the clock last ticked when it was
    // read: any later change shows as a newer time
    bool settled = false;
    std::string names;                // every name, one after the other
    std::vector<uint32_t> at;         // where each entry's name begins in names
    std::vector<uint16_t> size;       // and its length
    std::vector<unsigned char> type;  // DT_* of each entry, kGone once removed
    std::vector<uint32_t> wide;       // the entries whose names have bytes above ASCII
    // open hash over the names ignoring case (entry + 1, 0 empty), made once
    // a few lookups have passed over every name: a listing walked through,
    // or asked about a name or two, never needs it
    std::vector<uint32_t> slots;
    int scans = 0;

    std::string_view name(std::size_t i) const { return {names.data() + at[i], size[i]}; }
    void clear() {
        names.clear();
        at.clear();
        size.clear();
        type.clear();
        wide.clear();
        slots.clear();
        scans = 0;
    }
    void place(std::size_t i) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t s = folded_hash(name(i)) & mask;; s = (s + 1) & mask)
            if (slots[s] == 0) {
                slots[s] = static_cast<uint32_t>(i + 1);
                return;
            }
    }
    void index() {
        std::size_t want = 64;
        while (want < at.size() * 2 + 2) want *= 2;
        slots.assign(want, 0);
        for (std::size_t i = 0; i < at.size(); ++i)
            if (type[i] != kGone) place(i);
    }
    void add(std::string_view n, unsigned char t) {
        bool high = false;
        for (char c : n) high = high || static_cast<unsigned char>(c) >= 0x80;
        if (high) wide.push_back(static_cast<uint32_t>(at.size()));
        at.push_back(static_cast<uint32_t>(names.size()));
        size.push_back(static_cast<uint16_t>(n.size()));
        names.append(n);
        type.push_back(t);
        if (slots.empty()) return;
        if ((at.size() + 1) * 2 > slots.size()) index();
        else place(at.size() - 1);
    }
    // The first entry listed (of those still there) whose name equals n
    // ignoring ASCII case (exactly, with exact); entries of equal names sit
    // along one probe run in the order they were listed.
    std::optional<std::size_t> find(std::string_view n, bool exact = false) {
        if (slots.empty() && ++scans <= 8) {
            for (std::size_t i = 0; i < at.size(); ++i)
                if (size[i] == n.size() && type[i] != kGone && (exact ? name(i) == n : same_folded(name(i), n)))
                    return i;
            return std::nullopt;
        }
        if (slots.empty()) index();
        const std::size_t mask = slots.size() - 1;
        for (std::size_t s = folded_hash(n) & mask; slots[s] != 0; s = (s + 1) & mask) {
            const std::size_t i = slots[s] - 1;
            if (type[i] != kGone && (exact ? name(i) == n : same_folded(name(i), n))) return i;
        }
        return std::nullopt;
    }
};

ListingHook g_hook = nullptr;

std::vector<std::unique_ptr<Listing>>& listings() {
    static std::vector<std::unique_ptr<Listing>> all;  // a few directories in a run
    return all;
}

Listing* known(const struct stat& st) {
    for (auto& l : listings())
        if (l->dev == st.st_dev && l->ino == st.st_ino) return l.get();
    return nullptr;
}

void drop(Listing* l) {
    auto& all = listings();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->get() == l) {
            all.erase(it);
            return;
        }
}

// Reads dir into l; false when it cannot be read.
bool read_into(Listing& l, const fs::path& dir) {
    l.clear();
    DIR* d = ::opendir(dir.c_str());  // close-on-exec
    if (!d) return false;
    if (g_hook) g_hook(dir);
    while (const struct dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        l.add(n, e->d_type);
    }
    ::closedir(d);
    return true;
}

// The listing of dir: the one kept when the directory has not changed since
// (by its times), else made now. nullptr when dir is no directory or cannot
// be read.
Listing* listing_of(const fs::path& dir, Need need) {
    // file times come from this clock (or a finer one): a change made after
    // this moment is stamped at or after it
    struct timespec tick {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    Listing* l = known(st);
    if (l && need != Need::Fresh && same_time(l->mtime, st.st_mtim) && same_time(l->ctime, st.st_ctim) &&
        (need == Need::Kept || l->settled))
        return l;
    if (!l) {
        // a program looks into a few directories; one that walks through
        // many keeps the latest
        if (listings().size() >= 32) listings().erase(listings().begin());
        listings().push_back(std::make_unique<Listing>());
        l = listings().back().get();
        l->dev = st.st_dev;
        l->ino = st.st_ino;
    }
    // the time taken before reading: a change while it is read shows as a
    // newer time at the next look
    l->mtime = st.st_mtim;
    l->ctime = st.st_ctim;
    l->settled = before(st.st_mtim, tick) && before(st.st_ctim, tick);
    if (!read_into(*l, dir)) {
        drop(l);
        return nullptr;
    }
    return l;
}

fs::path parent_of(const fs::path& p) {
    fs::path d = p.parent_path();
    return d.empty() ? fs::path(".") : d;
}

// The kept listing of p's directory and the directory's time now, for a
// change the program has just made there; nullptr when none is kept.
Listing* kept_for_change(const fs::path& p, struct stat& st) {
    if (::stat(parent_of(p).c_str(), &st) != 0) return nullptr;
    return known(st);
}

}  // namespace

void set_listing_hook(ListingHook hook) { g_hook = hook; }

std::optional<fs::path> find_listed(const fs::path& dir, const std::string& name) {
    for (int round = 0; round < 2; ++round) {
        Listing* l = listing_of(dir, round == 1 ? Need::Fresh : Need::Kept);
        if (!l) return std::nullopt;
        const auto i = l->find(name);
        if (!i) return std::nullopt;
        fs::path p = dir / std::string(l->name(*i));
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0) return p;
        // gone behind the listing's back (renamed, removed by another
        // program): the directory is read again once
    }
    return std::nullopt;
}

bool for_each_listed(const fs::path& dir, const std::function<void(std::string_view name, unsigned char type)>& f,
                     bool fresh) {
    const Listing* l = listing_of(dir, fresh ? Need::Fresh : Need::Kept);
    if (!l) return false;
    for (std::size_t i = 0; i < l->at.size(); ++i)
        if (l->type[i] != kGone) f(l->name(i), l->type[i]);
    return true;
}

std::optional<fs::path> find_listed_wide(const fs::path& dir, const std::function<bool(std::string_view name)>& match,
                                         bool* unreadable) {
    if (unreadable) *unreadable = false;
    for (int round = 0; round < 2; ++round) {
        const Listing* l = listing_of(dir, round == 1 ? Need::Fresh : Need::Kept);
        if (!l) {
            if (unreadable) *unreadable = true;
            return std::nullopt;
        }
        std::optional<fs::path> hit;
        for (uint32_t i : l->wide)
            if (l->type[i] != kGone && match(l->name(i))) {
                hit = dir / std::string(l->name(i));
                break;
            }
        struct stat st {};
        if (!hit || ::lstat(hit->c_str(), &st) == 0) return hit;
    }
    return std::nullopt;
}

void refresh_listing(const fs::path& dir) { listing_of(dir, Need::Current); }

void listing_added(const fs::path& p) {
    struct stat st {};
    Listing* l = kept_for_change(p, st);
    if (!l) return;
    const std::string n = p.filename().string();
    if (!l->find(n, true)) {
        struct stat self {};
        const unsigned char t = ::lstat(p.c_str(), &self) != 0 ? DT_UNKNOWN
                                : S_ISREG(self.st_mode)        ? DT_REG
                                : S_ISDIR(self.st_mode)        ? DT_DIR
                                : S_ISLNK(self.st_mode)        ? DT_LNK
                                                               : DT_UNKNOWN;
        l->add(n, t);
    }
    l->mtime = st.st_mtim;
    l->ctime = st.st_ctim;
    l->settled = false;  // others may have changed it in the same tick
}

void listing_removed(const fs::path& p) {
    struct stat st {};
    Listing* l = kept_for_change(p, st);
    if (!l) return;
    if (const auto i = l->find(p.filename().string(), true)) l->type[*i] = kGone;
    l->mtime = st.st_mtim;
    l->ctime = st.st_ctim;
    l->settled = false;  // others may have changed it in the same tick
}

}  // namespace kes
