// The command-line parser of norvik-cli: see options.h.
#include "cli/options.h"

namespace norvik::cli {
namespace {

const OptionSpec* FindOption(std::span<const OptionSpec> options, const QString& name) {
  for (const OptionSpec& o : options)
    if (name == QLatin1String(o.name)) return &o;
  return nullptr;
}

}  // namespace

bool CommandLine::Known(const char* name) const {
  for (const OptionSpec& o : options_)
    if (qstrcmp(o.name, name) == 0) return true;
  return false;
}

bool CommandLine::Has(const char* name) const {
  Q_ASSERT_X(Known(name), "CommandLine::Has", name);
  return names_.contains(QLatin1String(name));
}

QString CommandLine::Value(const char* name) const {
  Q_ASSERT_X(Known(name), "CommandLine::Value", name);
  const qsizetype at = names_.lastIndexOf(QLatin1String(name));
  return at < 0 ? QString() : values_.at(at);
}

bool ParseCommandLine(std::span<const OptionSpec> options, const QStringList& args,
                      CommandLine& line, QString& error) {
  line = CommandLine();
  line.options_ = options;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
      line.operands_.append(arg);
      continue;
    }
    if (arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? arg : arg.left(eq);
    const OptionSpec* option = FindOption(options, name);
    if (option == nullptr) {
      error = QStringLiteral("unknown option '%1'").arg(name);
      return false;
    }
    QString value;
    if (option->value == nullptr) {
      if (eq >= 0) {
        error = QStringLiteral("%1 takes no value").arg(name);
        return false;
      }
    } else {
      if (eq >= 0) {
        value = arg.mid(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args.at(++i);
      }
      if (value.isEmpty()) {
        error = QStringLiteral("%1 needs %2").arg(name, QLatin1String(option->value));
        return false;
      }
    }
    line.names_.append(name);
    line.values_.append(value);
  }
  return true;
}

QStringList OptionsSynopsis(std::span<const OptionSpec> options) {
  QStringList words;
  for (const OptionSpec& o : options) {
    QString word = QLatin1Char('[') + QLatin1String(o.name);
    if (o.value != nullptr) word += QLatin1Char(' ') + QLatin1String(o.value);
    words.append(word + QLatin1Char(']'));
  }
  return words;
}

}  // namespace norvik::cli
