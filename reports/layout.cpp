#include "reports/layout.h"

#include <algorithm>

#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/console.h"
#include "console/report_engine.h"
#include "console/report_format.h"

namespace kes {

bool start_report() {
    open_report_output();
    if (!report().goOn) return false;
    reset_page();
    return true;
}

bool start_report(int width, const std::string& subTitle, const std::string& columnHeading) {
    ReportContext& r = report();
    r.width = width;
    r.subTitle = subTitle;
    r.columnHeading = columnHeading;
    return start_report();
}

std::string inactive_mark(const AccountRecord& r) {
    if (r.inactiveMonth == 0) return "  ";
    ReportContext& rc = report();
    if (rc.legendDue == 0) {
        // The legend takes a body line from the page. A printed page whose
        // body already has that many lines ends first (without the legend),
        // so that the page keeps its length; the account starts the next.
        if (rc.device != kDeviceScreen && rc.linesOnPage > 0 && rc.linesOnPage >= body_length() - 1) {
            finish_report();
            page_footer();
        }
        rc.legendDue = -1;
    }
    return "* ";
}

std::string account_text(const ChartEntry& e, bool residual, int descriptionWidth) {
    const size_t w = static_cast<size_t>(std::max(descriptionWidth, 0));
    const std::string& d = e.record.description;
    // the description cut or padded to its width, after the number
    auto with_description = [&](std::string out, const char* after) {
        const size_t n = std::min(d.size(), w);
        out.reserve(out.size() + w + 3);
        out.append(d, 0, n);
        out.append(w - n, ' ');
        out += after;
        return out;
    };
    if (residual) return with_description("   .00 ", "");
    // A sub-account printed without its main account above it (a partial
    // selection) keeps its whole number, so it cannot be read as a
    // sub-account of the account printed before it.
    ReportContext& rc = report();
    if (e.is_main()) rc.listedMain = e.main();
    const bool blanking = state().subAccountBlankMain != 0 && (e.is_main() || rc.listedMain == e.main());
    const AccountNumberText n = format_account_number(e.number, 7, blanking);
    if (n.text.size() > 3 && n.text[3] == ' ') return with_description(n.text.substr(0, 4), "   ");
    return with_description(n.text, "");
}

bool put_counted(const std::string& line) {
    ReportContext& r = report();
    page_heading();
    ++r.linesOnPage;
    emit_line(line);
    if (r.lastKey == kKeyEsc) return false;
    after_line();
    return true;
}

void end_report() {
    // a page that the last line filled has its footer already: no empty
    // page after it
    if (report().headingDone) {
        finish_report();
        page_footer();
    }
    close_report_output();
    if (browsing()) browse_view();
}

bool put_line(const std::string& line) {
    if (!put_counted(line)) return false;
    page_heading();
    return true;
}

bool put_reserved(const std::string& line) {
    emit_line(line);
    return report().lastKey != kKeyEsc;
}

std::string signed_text(long v) { return (v >= 0 ? " " : "") + std::to_string(v); }

std::string category_heading(int category, int indent) {
    const StateBlock& s = state();
    const auto c = static_cast<size_t>(category);
    return std::string(static_cast<size_t>(std::max(indent, 0)), ' ') + s.categoryNames[c] + " (" +
           signed_text(s.categoryStart[c]) + " to" + signed_text(s.categoryEnd[c]) + ")";
}

bool GroupLines::heading(const std::string& line) {
    reserve_lines(2);
    afterHeading_ = true;
    return put_reserved(line);
}

bool GroupLines::line(const std::string& line) {
    if (!afterHeading_) return put_line(line);
    afterHeading_ = false;
    return put_reserved(line);
}

bool category_empty(const Chart& chart, int category) {
    for (const ChartEntry& c : chart)
        if (c.category == category) return false;
    return true;
}

void too_wide_message() {
    clear();
    beep();
    print_at(12, 6, colour(3), " REPORT TOO WIDE FOR SCREEN OUTPUT AND BROWSE OFF OR NOT AVAILABLE ");
    press_space();
}

void reserve_lines(int n) {
    ensure_room(n);
    if (!report().headingDone) {
        page_heading();
        report().linesOnPage += n;
    }
}

}  // namespace kes
