// The command-line mode of sima2mif: converts SIMA files without a window.
#ifndef SIMA2MIF_APP_CLI_H_
#define SIMA2MIF_APP_CLI_H_

#include <ostream>
#include <string>
#include <vector>

namespace sima2mif {

// The language of the help texts. Every other message is Japanese.
enum class Language { kEnglish, kJapanese };

// The user's language: Japanese under a Japanese locale (POSIX: the first
// of LC_ALL, LC_MESSAGES and LANG that is set begins with "ja") or, on
// Windows, when the console's output code page is 932 (ConsoleOutputCodePage);
// English otherwise.
Language UserLanguage();

// The POSIX rule of UserLanguage on the three variables' values (empty:
// not set).
Language LanguageOfLocale(const std::string& lc_all, const std::string& lc_messages,
                          const std::string& lang);

// What the command line takes from its surroundings.
struct CliEnv {
  // The executable's path; the list file is CompanionPath(exe_path, ".PRJ")
  // and the template files lie beside it too.
  std::string exe_path;
  // Whether to show reading progress (stderr is a terminal).
  bool progress = false;
  // The language of the help and of the option named by a usage error.
  Language language = Language::kEnglish;
};

// Runs the command line with `args` (UTF-8, without the program name).
// Help, version and the coordinate-system list go to `out`; the summary,
// progress and every error to `err`. Returns the exit status: 0 success,
// 1 an input or output failed (nothing written), 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnv& env);

// The same with this process's executable path, progress when stderr is a
// terminal, and the user's language.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text in the user's language.
void PrintUsage(std::ostream& out);

// A usage error to `err`: "sima2mif: " and the (Japanese) message; the
// help entry of `option` (a long name; none when empty) in `language`; and
// where to read more. Returns the exit status of a usage error, 2.
int ReportUsageError(std::ostream& err, const std::string& message, const std::string& option,
                     Language language);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_H_
