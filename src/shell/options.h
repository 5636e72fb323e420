// The settings a user changes from the interface's own dialog, in one table
// that both protocols read: UCI announces them as "option name ..." lines and
// takes setoption, xboard announces them as feature option="..." and takes
// option NAME=VALUE. Each row is its setting's only home: name, kind, range,
// current value and the code that applies a change. A new setting is one row.
#pragma once

// A setting's kind, as both protocols name them: a number in a range, on/off,
// text, or an action without a value.
enum OptionType { OPTION_SPIN, OPTION_CHECK, OPTION_STRING, OPTION_BUTTON };

// The protocols that offer a setting (a row's protocols is a mask of them).
enum OptionProtocol : unsigned { OPTION_UCI = 1, OPTION_XBOARD = 2 };

// How a front end shows what a change brought: refused (nothing changed) or a
// note (a size rounded, tablebases found). UCI prints both as info strings.
typedef void (*OptionReply)(bool refused, const char *text);

// One setting. Spin and check values are integers (check 0 or 1), string values text.
struct EngineOption {
  const char *name;                 // as the dialog shows it; matched ignoring letter case
  OptionType type;
  long long min, max;               // spin: the range offered
  const char *wants;                // spin: the accepted values, for the refusal reply
  unsigned protocols;               // OptionProtocol mask
  bool betweenSearches;             // applied only while no search uses what it changes
  long long (*Number)();            // spin and check: the value in force
  const char *(*Text)();            // string: the value in force ("" for none)
  // Applies a value that has the row's kind and range; false when it refused
  // it (and said why through reply).
  bool (*Apply)(long long number, const char *text, OptionReply reply);
};

extern const EngineOption EngineOptions[];
extern const int nEngineOptions;
extern int nOwnBook;                      // the engine's own book answers while the game is young
// UCI_AnalyseMode, which interfaces set while they analyse: no book move then,
// the position is searched. Off at start-up.
extern int nAnalyseMode;
// The row called name that protocol offers; null when there is none.
const EngineOption *FindOption(const char *name, OptionProtocol protocol);
// Reads value as protocol writes it (check: true/false under UCI, 1/0 under
// xboard; null: no value) and applies it; false when it was refused.
bool SetOptionValue(const EngineOption &option, const char *value, OptionProtocol protocol, OptionReply reply);
// The transposition table of about mb megabytes (rounded as hashsize=), allocated
// and brought into memory now. Refused outside 1 to MAX_HASH_MB.
bool SetHashMegabytes(long long mb, OptionReply reply);
// xboard's memory: the engine's tables together in about mb megabytes (at least
// MIN_MEMORY_MB): the evaluation cache up to a quarter, the pawn cache up to an
// eighth (neither above its usual size), the transposition table a power of two of
// the rest; allocated now, with a note of the split. UCI's Hash sets the table alone.
bool SetMemoryMegabytes(long long mb, OptionReply reply);
struct MemorySplit {
  long hashMb, evalMb, pawnMb;
};
MemorySplit SplitMemory(long long mb);    // the split SetMemoryMegabytes makes
// New tablebase folders (text as egtbfolder= takes it), set up at once.
bool SetTablebaseFolders(const char *text, OptionReply reply);
// New Syzygy folders (as SyzygyPath takes them), checked and set up at once;
// the reply says what is in use and what was left out.
bool SetSyzygyFolders(const char *text, OptionReply reply);
// The least memory that leaves every table a working size: a 2 MB transposition
// table, a 2 MB evaluation cache and a 1 MB pawn cache.
constexpr long long MIN_MEMORY_MB = 8;
