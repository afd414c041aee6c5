// The program's language, whatever the machine's.
#pragma once

namespace korvane {

class ToolkitTranslator;

// Russian for the dates the program and the toolkit write (the folder
// browser's "13.12.2026"), the names of file kinds, and the toolkit's own
// texts, whatever language the machine is set to: the default locale
// becomes Russian and the toolkit's Russian texts are installed through
// Translator (which must outlive every window). Texts the program itself
// gives in English stay English. False when the toolkit's Russian texts
// are not installed on the machine; dates follow Russian all the same.
bool UseRussianLanguage(ToolkitTranslator& translator);

} // namespace korvane
