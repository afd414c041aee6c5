// The toolkit's own Russian texts.
#pragma once

#include <QTranslator>

namespace korvane {

// The toolkit's own Russian catalogue (qtbase_ru.qm), with the few texts
// the catalogue lacks: the file dialogs' "Folder" and the other file kinds
// of the toolkit's icon provider.
class ToolkitTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// The toolkit's own Russian texts (qtbase_ru.qm from the toolkit's
// translations folder), so that its standard buttons and dialogs speak the
// program's language: "Да", "Нет", "Отмена". Translator is loaded and
// installed in the application; it must outlive every window. False (and
// nothing installed) when the file is not there: the toolkit then keeps
// its English texts.
bool InstallToolkitTranslations(ToolkitTranslator& translator);

} // namespace korvane
