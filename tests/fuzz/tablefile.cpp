// The personnel-list reader fed any file, as CSV and as a workbook. Beyond the sanitizers, it
// checks that CSV rows written back as records (quoted where needed) read back the same.
#include "fuzzsupport.h"

#include "common/exporttable.h"
#include "common/tablefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TTableFile csv;
    QString error;
    if (ParseCsv(bytes, csv, error)) {
        QString text;
        for (const QStringList& row : csv.Rows)
            text += CsvRecord(row, csv.Separator) + QStringLiteral("\r\n");
        TTableFile again;
        FUZZ_CHECK(ParseCsv("\xEF\xBB\xBF" + text.toUtf8(), again, error), text);
        // A written row of one empty field is a blank line, which reads back as that same row; the
        // separator guessed again may differ only when every row has a single field.
        if (again.Separator == csv.Separator)
            FUZZ_CHECK(again.Rows == csv.Rows, text);
    } else {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("CSV refused without a reason"));
    }

    TTableFile workbook;
    if (!ParseWorkbook(bytes, workbook, error))
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
    return 0;
}
