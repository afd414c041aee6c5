// The automatic printing: a telegram or a file printed through the system or raw.
#include "ui/telegrams/txAutoPrint.h"

#include "protocols/DriverModes.h"
#include "support/LogFile.h"
#include "ui/telegrams/PrintError.h"
#include "widgets/TypewriterFont.h"

#include <QFont>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace korvane {

namespace {

// Every raw line, and the initialisation string, ends with CR LF in the bytes handed to the port.
const QByteArray CrLf("\r\n");

// The printer source used unless replaced: it throws PrintError when no default printer is chosen,
// so the first copy fails instead of printing to nothing.
std::unique_ptr<QPrinter> DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrintError(QStringLiteral("Принтер по умолчанию не выбран"));
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

} // namespace

TAutoPrintForm::TAutoPrintForm(const TDriverModes& modes, QObject* owner, std::chrono::milliseconds portDeadline)
    : QObject(owner), modes_(modes), printerSource_(DefaultPrinter), port_(new PrinterPort(this, portDeadline))
{
}

TAutoPrintForm::~TAutoPrintForm() = default;

// Printing through the system finishes inside this call, so PrintProgress has nothing to poll for
// it; a raw job is only queued on the port here and is polled later.
void TAutoPrintForm::PrintFile(const QString& fileName)
{
    // Cleared first, so an empty file or a system print reports Printed rather than the state of
    // an earlier raw job.
    onPort_ = false;
    LoadOemStringsClear(fileName, RawLines, TextLines);
    if (TextLines.isEmpty())
        return;

    const int copies = modes_.CopyCntr;
    const QString line = QStringLiteral("Выполняется печать файла: %1 (Копий: %2)").arg(fileName).arg(copies);
    if (log_)
        log_(line);
    else
        WriteLogLine(line);

    if (modes_.DOSPrintMode)
        PrintRaw(copies);
    else
        PrintThroughPrinter(fileName, copies);
}

// Polled after PrintFile; Error is written only once a raw job has finished on the port.
TelegramPrinter::Progress TAutoPrintForm::PrintProgress(QString& error) const
{
    if (!onPort_)
        return Progress::Printed; // through the printer: done when PrintFile returned
    if (port_->Busy())
        return Progress::Printing;
    error = port_->LastError();
    // An empty last error from the port counts as success.
    return error.isEmpty() ? Progress::Printed : Progress::Failed;
}

void TAutoPrintForm::PrintRaw(int copies)
{
    QByteArray copy;
    // The initialisation string as stored, byte for byte (no escapes).
    const QByteArray init(reinterpret_cast<const char*>(modes_.InitPrnStr.bytes.data() + 1),
                          qsizetype(modes_.InitPrnStr.length()));
    if (!init.isEmpty())
        copy += init + CrLf;
    // A negative LeftMargin is clamped to 0; LeftMargin 3 puts three spaces before each line.
    const QByteArray margin(std::max(0, int(modes_.LeftMargin)), ' ');
    for (const QByteArray& l : RawLines)
        copy += margin + l + CrLf;

    // With no copies nothing is sent and onPort_ stays false, so progress reads Printed.
    if (copies <= 0)
        return;
    // One list entry per copy, each the whole job; copies 2 sends the initialisation string and
    // all lines twice.
    port_->Print(QList<QByteArray>(copies, copy));
    // Set only after the job is handed over, so PrintProgress starts asking the port.
    onPort_ = true;
}

void TAutoPrintForm::PrintThroughPrinter(const QString& fileName, int copies) const
{
    if (copies <= 0)
        return;
    QTextDocument doc;
    doc.setDefaultFont(TypewriterFont(15));
    doc.setPlainText(TextLines.join(QLatin1Char('\n')));

    // A fresh printer for each copy; a throw from the source or an error state stops the remaining
    // copies.
    for (int i = 0; i < copies; ++i) {
        std::unique_ptr<QPrinter> printer = printerSource_();
        printer->setDocName(fileName);
        doc.print(printer.get());
        if (printer->printerState() == QPrinter::Error)
            throw PrintError(QStringLiteral("Ошибка печати файла %1").arg(fileName));
    }
}

} // namespace korvane
