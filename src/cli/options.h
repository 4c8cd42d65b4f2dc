// The command line of every norvik-cli command, read by one parser from the command's table:
// "--name VALUE" and "--name=VALUE" for an option with a value, "--name" for a switch, "--"
// ends the options (everything after it is an operand, also "--help"), "-" is an operand.
// The usage a command's --help prints and its usage errors show is made from the same table.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace norvik::cli {

// One option of a command.
struct OptionSpec {
  const char* name;   // with its dashes: "--db"
  const char* value;  // what the value is, as the usage shows it ("FILE"); nullptr: a switch
};

// What the parser hands a command: its operands in order and the options given.
class CommandLine {
 public:
  const QStringList& Operands() const { return operands_; }
  // Whether the switch or option name (one of the command's table) was given.
  bool Has(const char* name) const;
  // The value of option name (the last one where it was given more than once); empty when
  // it was not given.
  QString Value(const char* name) const;

 private:
  friend bool ParseCommandLine(std::span<const OptionSpec>, const QStringList&, CommandLine&,
                               QString&);
  bool Known(const char* name) const;
  std::span<const OptionSpec> options_;
  QStringList operands_;
  QStringList names_;   // every option given, in order
  QStringList values_;  // its value (empty for a switch)
};

// Reads args by the option table into line; false with the usage error in error ("unknown
// option '--x'", "--db needs FILE", "--add takes no value").
bool ParseCommandLine(std::span<const OptionSpec> options, const QStringList& args,
                      CommandLine& line, QString& error);

// The options part of a synopsis: "[--db FILE] [--force]".
QStringList OptionsSynopsis(std::span<const OptionSpec> options);

}  // namespace norvik::cli
