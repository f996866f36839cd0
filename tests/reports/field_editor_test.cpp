// The field editor, in process under a console fed from a key list.
#include <gtest/gtest.h>

#include "console/editor.h"
#include "console/screen.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

// The insert/overwrite indicator is the field's: when the field ends, the
// cells under it show again what they showed before.
TEST(FieldEditor, ModeIndicatorGoesWithItsField) {
    kestest::TempDir dir;
    setup_state(dir.path.string());
    QueueBackend& q = use_queue_console();
    state().showEditMode = -1;
    clear();
    print_at(1, 70, colour(1), "12:30:45 ");
    FieldSpec f;
    f.row = 10;
    f.col = 5;
    f.width = 8;
    q.keys = {'A', kKeyIns, kKeyEnter};
    EXPECT_EQ(edit_field(f).text, "A");
    EXPECT_EQ(screen_row(1).substr(69, 9), "12:30:45 ");
    // F1 shows it in the middle of a field; it goes as well
    state().showEditMode = 0;
    q.keys = {key_f(1), 'B', kKeyEnter};
    EXPECT_EQ(edit_field(f).text, "B");
    EXPECT_EQ(screen_row(1).substr(69, 9), "12:30:45 ");
}
