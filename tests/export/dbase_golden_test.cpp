// The dBASE headers against bytes written by hand from the tables of the
// header and the field descriptor.
#include <gtest/gtest.h>

#include "main/export_formats.h"
#include "tests/support/hex_fixture.h"

using namespace kes;

namespace {

std::string golden(const char* name) { return kestest::read_hex_fixture(kestest::fixtures_dir() / "dbase" / name); }

}  // namespace

TEST(ExportDbaseGolden, HeadersAreTheHandWrittenBytes) {
    const DbaseDate day{26, 11, 30};
    const std::vector<ExportField> fields = export_fields(ExportKind::Transactions, false);
    struct Case {
        ExportFormat format;
        const char* file;
    };
    for (const Case& c : {Case{ExportFormat::Dbase2, "transactions2.hex"}, Case{ExportFormat::Dbase3, "transactions3.hex"}}) {
        SCOPED_TRACE(c.file);
        const std::string bytes = golden(c.file);
        EXPECT_EQ(dbase_header(c.format, fields, 420, day), bytes);
        EXPECT_EQ(dbase_record_count(bytes, c.format), 420u);

        // a new count and date change the count and date bytes and nothing else
        std::string updated = bytes;
        dbase_set_count(updated, c.format, 421, DbaseDate{27, 1, 2});
        EXPECT_EQ(dbase_record_count(updated, c.format), 421u);
        EXPECT_EQ(updated.size(), bytes.size());
        std::string changed;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (updated[i] != bytes[i]) changed += std::to_string(i) + " ";
        EXPECT_EQ(changed, c.format == ExportFormat::Dbase2 ? "1 3 4 5 " : "1 2 3 4 ");
    }
}
