/*
 * Turns the command line into a call of one of the Run functions of commands.h and passes its exit
 * status on. CLI11 parses the arguments into one Parsed that the subcommands share. Help, version
 * and parse errors end the run before a Run function is called. Otherwise the parsed subcommand's
 * words (a format, a field, a side to prefer) are checked and turned into enum values and field
 * numbers, and a word that fits nothing ends in Usage with status 2. No card file is opened here,
 * so a usage error leaves the cards untouched.
 */
#include "cards/cards_cli.h"

#include <CLI/CLI.hpp>

#include <sstream>

#include "cards/field_text.h"
#include "corvane/version.h"

namespace corvane {

namespace {

// The numbers repeat ExitStatus in commands.h by hand, so a status added or changed there has to
// be changed here too. The text goes into the footer of the main help and of each subcommand's
// help.
constexpr const char* kStatuses =
    "Exit status:\n"
    "  0  done\n"
    "  1  no card matched (find, delete, dups); nothing was changed\n"
    "  2  the command line is wrong\n"
    "  3  import: the file cannot be read as cards; nothing was stored\n"
    "  4  the card file cannot be opened, read or written; nothing was changed\n"
    "  5  another program held the card file past the wait (or the cards changed while delete\n"
    "     asked); nothing was changed: try again (sync: what changed while it ran is left for\n"
    "     the next sync)\n"
    "  6  delete was not confirmed; nothing was deleted\n"
    "  7  the cards could not all be written to standard output\n"
    "  8  the card file is damaged; nothing was changed, and the cards shown stop where the\n"
    "     damage begins\n"
    "  9  sync: cards changed on both sides are left as they are (--prefer resolves them);\n"
    "     everything else was synced\n"
    "  10  sync: files that cannot be read as a vCard (or share a UID) are left alone;\n"
    "     everything else was synced\n"
    "  11  sync: one side holds no cards but held some at the last sync; nothing was changed\n"
    "     (--force-delete)\n"
    "  12  sync: the folder cannot be read or written, or is not there though cards were\n"
    "     synced with it\n";

constexpr const char* kFields =
    "FIELD is one of the nine fields, by its column name (HEADING1 HEADING2 ADDRESS CITY STATE ZIP\n"
    "COMMENTS PHONE1 PHONE2), its index name (Names Names2 Street Town Area Zipcode Notes Ph1 Ph2),\n"
    "its label (\"Last Name\" ... \"Phone# 2\") or last or first, in any case.\n";

// The targets CLI11 writes to, which must outlive the parse. Several subcommands bind the same
// member (format serves export, import and find), which works because one run has one subcommand.
// An empty format or prefer means that the option was not given, and the defaults set here stay
// when an option is absent.
struct Parsed {
  std::string file = kCardFileName;
  std::string format, order = "HEADING1", field, prefix, input, folder, prefer;
  bool dryRun = false, yes = false, forceDelete = false, verbose = false;
};

// The hint names the subcommand when there is one ("Try 'corvane-cards find --help'.") and the
// bare program otherwise. The flush comes here because the caller returns the status at once, with
// no Run function after it.
int Usage(Output& err, const std::string& text, const std::string& command) {
  Say(err, text);
  err.Write("Try 'corvane-cards " + (command.empty() ? std::string() : command + " ") + "--help'.\n");
  err.Flush();
  return kExitUsage;
}

// On false, field has already been overwritten with a negative number, so a caller must return and
// not use it as an index.
bool FieldNamed(const std::string& name, int& field) {
  field = FieldByName(name);
  return field >= 0;
}

}  // namespace

int CardsMain(int argc, const char* const* argv, CardsIo& io) {
  Parsed p;
  CLI::App app{"Cards in and out of Corvane's card file: export, import, find, delete, dups, check and\n"
               "sync.\n"
               "The cards are those of Listings.dat in the current folder, or of --file.",
               "corvane-cards"};
  // Exactly one subcommand must be given; the chain of parsed() tests further down relies on that.
  app.require_subcommand(1);
  // Lets an option of the main command stand after the subcommand, as in "export --file x.dat".
  // Subcommands inherit this setting when they are added, so it has to come before the first
  // add_subcommand.
  app.fallthrough();
  app.set_version_flag("--version", std::string("corvane-cards ") + CORVANE_VERSION);
  app.add_option("-f,--file", p.file, "the card file (default: Listings.dat)");
  app.footer(std::string(kStatuses) + "\nSee corvane-cards(1).");

  auto* exportCmd = app.add_subcommand("export", "write every card to standard output");
  exportCmd->add_option("--format", p.format, "csv (the default), vcard (4.0), vcard4 or vcard3");
  exportCmd->add_option("--order", p.order, "the field whose index gives the order (default: HEADING1)");
  exportCmd->footer(std::string(kFields) + "\n" + kStatuses);

  auto* importCmd = app.add_subcommand("import", "add the cards of a CSV or vCard file, all of them or none");
  importCmd->add_option("FILE", p.input, "the file (- for standard input)")->required();
  importCmd->add_option("--format", p.format, "csv or vcard (default: told by the file's first line)");
  importCmd->add_flag("--dry-run", p.dryRun, "show the cards that would be stored, and store none");
  importCmd->footer(
      "Values are upper-cased and cut to the fields' widths as the card form does; every card that\n"
      "was cut or had characters outside code page 437 is listed. A card whose nine fields equal a\n"
      "stored card's is skipped and counted.\n\n" +
      std::string(kStatuses));

  auto* findCmd = app.add_subcommand("find", "show the cards whose FIELD begins with PREFIX");
  findCmd->add_option("FIELD", p.field, "the field to look in")->required();
  findCmd->add_option("PREFIX", p.prefix, "what it begins with (letters in any case; empty: every card)")->required();
  findCmd->add_option("--format", p.format, "text (the default), csv, vcard (4.0), vcard4 or vcard3");
  findCmd->footer(std::string(kFields) + "\n" + kStatuses);

  auto* deleteCmd = app.add_subcommand("delete", "remove the cards whose FIELD begins with PREFIX");
  deleteCmd->add_option("FIELD", p.field, "the field to look in")->required();
  deleteCmd->add_option("PREFIX", p.prefix, "what it begins with (letters in any case)")->required();
  deleteCmd->add_flag("-y,--yes", p.yes, "delete without asking (otherwise a terminal asks for a typed yes)");
  deleteCmd->footer(std::string(kFields) + "\n" + kStatuses);

  auto* syncCmd = app.add_subcommand("sync", "keep the cards and a folder of vCards (a vdir) in step, both ways");
  syncCmd->add_option("DIR", p.folder, "the folder: one vCard a file, as vdirsyncer and khard keep it")->required();
  syncCmd->add_option("--prefer", p.prefer, "cards or files: which side wins where a card changed on both");
  syncCmd->add_flag("--force-delete", p.forceDelete,
                    "delete even when one side holds no cards at all but held some at the last sync");
  syncCmd->add_flag("--dry-run", p.dryRun, "show what would be done, and change nothing");
  syncCmd->add_flag("-v,--verbose", p.verbose, "tell every card and file written, and the files read");
  syncCmd->footer(
      "A card new or changed here is written to its file (named from its UID); a file new or\n"
      "changed there makes or changes its card; a card deleted removes its file, a file removed\n"
      "its card. Only the properties of the fields that changed are written: whatever else a\n"
      "vCard holds stays as it is. A card changed on both sides since the last sync is a\n"
      "conflict: both are shown and left as they are until --prefer. The card file keeps what the\n"
      "last sync saw; files it saw as they are are not read again.\n\n" +
      std::string(kStatuses));

  auto* dupsCmd = app.add_subcommand("dups", "show groups of cards that share last name, first name and a telephone number");
  dupsCmd->footer(kStatuses);

  auto* checkCmd = app.add_subcommand("check", "check the whole card file for damage (slow on a large file)");
  checkCmd->footer(kStatuses);

  // CLI11 prints help and version text to streams; these catch it so that it can go out through
  // io.out like the rest of the command's output.
  std::ostringstream out, err;
  try {
    // CLI11 reports help and version requests as exceptions too, and their types derive from
    // ParseError. The two handlers for them must therefore stay before the general one, or --help
    // would end as a usage error with status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    app.exit(e, out, err);
    io.out.Write(out.str());
    io.out.Flush();
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    app.exit(e, out, err);
    io.out.Write(out.str());
    io.out.Flush();
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    // Holds the subcommands seen before the error, so the hint can point to the right help. It
    // stays empty when the error came before a subcommand was recognized.
    std::string command;
    for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
    return Usage(io.err, e.what(), command);
  }

  CardFormat format = CardFormat::Csv;
  // Sets format and tells whether the --format word is acceptable to the calling subcommand. No
  // word gives the fallback. A name that FormatByName knows can still be refused: "text" is a
  // format, but export does not allow it, so the result is false and format keeps its value.
  auto formatOf = [&](CardFormat fallback, std::initializer_list<CardFormat> allowed) {
    if (p.format.empty()) {
      format = fallback;
      return true;
    }
    auto f = FormatByName(p.format);
    if (!f) return false;
    for (CardFormat a : allowed)
      if (a == *f) format = a;
    return std::find(allowed.begin(), allowed.end(), *f) != allowed.end();
  };
  int field = HEADING1;

  if (exportCmd->parsed()) {
    if (!formatOf(CardFormat::Csv, {CardFormat::Csv, CardFormat::VCard4, CardFormat::VCard3}))
      return Usage(io.err, "--format: csv, vcard, vcard4 or vcard3, not \"" + p.format + "\"", "export");
    if (!FieldNamed(p.order, field)) return Usage(io.err, "--order: no field is called \"" + p.order + "\"", "export");
    ExportOptions options{p.file, format, field};
    return RunExport(options, io);
  }
  if (importCmd->parsed()) {
    // Without --format the kind stays nullopt, which leaves it to RunImport to tell the kind from
    // the file's first line.
    ImportOptions options{p.file, p.input, std::nullopt, p.dryRun};
    if (!p.format.empty()) {
      auto f = FormatByName(p.format);
      if (f == CardFormat::Csv) {
        options.kind = InputKind::Csv;
      } else if (f == CardFormat::VCard4 || f == CardFormat::VCard3) {
        // The vCard version matters only for writing; for import, "vcard", "vcard4" and "vcard3"
        // all select the same reader.
        options.kind = InputKind::VCard;
      } else {
        return Usage(io.err, "--format: csv or vcard, not \"" + p.format + "\"", "import");
      }
    }
    return RunImport(options, io);
  }
  if (syncCmd->parsed()) {
    SyncOptions options;
    options.file = p.file;
    options.folder = p.folder;
    options.forceDelete = p.forceDelete;
    options.dryRun = p.dryRun;
    options.verbose = p.verbose;
    // Without --prefer none of the three branches is taken and the option keeps its default, None,
    // so that conflicts are left alone. Only a word that is given and unknown is an error.
    if (SameName(p.prefer, "cards")) {
      options.prefer = SyncOptions::Prefer::Cards;
    } else if (SameName(p.prefer, "files")) {
      options.prefer = SyncOptions::Prefer::Files;
    } else if (!p.prefer.empty()) {
      return Usage(io.err, "--prefer: cards or files, not \"" + p.prefer + "\"", "sync");
    }
    return RunSync(options, io);
  }
  const std::string name = findCmd->parsed() ? "find" : deleteCmd->parsed() ? "delete" : "dups";
  if (dupsCmd->parsed()) return RunDups(p.file, io);
  if (checkCmd->parsed()) return RunCheck(p.file, io);
  // Only find and delete get this far, as the other five subcommands have returned by now. Both
  // need FIELD, so it is checked once for the two, and name puts the right subcommand into the
  // hint.
  if (!FieldNamed(p.field, field)) return Usage(io.err, "no field is called \"" + p.field + "\"", name);
  // The prefix is passed on as it was typed, in UTF-8; nothing here changes its case or its
  // characters.
  Selection selection{p.file, field, p.prefix};
  if (findCmd->parsed()) {
    if (!formatOf(CardFormat::Text, {CardFormat::Text, CardFormat::Csv, CardFormat::VCard4, CardFormat::VCard3}))
      return Usage(io.err, "--format: text, csv, vcard, vcard4 or vcard3, not \"" + p.format + "\"", "find");
    return RunFind(selection, format, io);
  }
  return RunDelete(selection, p.yes, io);
}

}  // namespace corvane
