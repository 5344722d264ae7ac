#pragma once
// Files read and saved whole: a file from outside read only when it is a regular file, and a
// save that leaves the earlier file or the new one, never a cut one.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace runtime {

// Every read and save below takes the file's lock, as SQLite does its database's: shared while a
// read reads, exclusive while a save reads what it changes, writes and syncs. Another program's
// lock held past a few seconds refuses the read or save with this, naming the file as in use.
class file_in_use : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A file an earlier release marked as being saved (its copy kept outside the file), or one ending
// in saves in place nested deeper than any save leaves: the error names the copy that mark names
// and the way out. A save in place that did not end is never refused: its new bytes or its
// earlier ones are read whole from the file itself.
class interrupted_save : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raw bytes of a file, and a file written whole from bytes (replacing it).
std::string read_file_bytes(const std::filesystem::path& file);
// The bytes of a file from outside (an import, a bank return, a statement): what is not a
// regular file (a folder, a pipe, a device) is refused at once, and so is a file of more than
// Limit bytes, of which no more than one byte past Limit is read. Each refusal names the file.
// A regular file under a lease (a file server's, a sync agent's) is read once the lease is
// given back.
std::string read_regular_file(const std::filesystem::path& file,
                              std::size_t limit = static_cast<std::size_t>(-1));
// A plain file written: no lock, no mark, no copy.
void write_file_bytes(const std::filesystem::path& file, std::string_view bytes);

// The files the program writes under names it makes, in folders it makes (its logs, schema
// files, outputs). Whoever may write the program's folder could put a link, a pipe or a device
// where "Log" or tomorrow's log stands: below Base every folder and the file are reached without
// following a link, and a name planted there is replaced by the program's own, never followed or
// opened; what it named stays as it was. Only a planted name this user may not remove (in a
// sticky folder) is refused (O arquivo "x" não é um arquivo regular e foi recusado; O caminho "x"
// não é uma pasta e foi recusado). Base is the program's folder where File lies in it, or else
// File's own folder; the nearest of it that is there, where folders are still to be made.
// What these make is for every user who may write the folder it is made in: files 0666 less the
// umask, folders 0777 less the umask, plus that folder's group and the group's write bit where
// the group may write it (folders setgid too), the others' write bit where they may, and its
// sticky bit. Where the group cannot be given, the text says which user and which folder, once
// a folder, after the write. A folder this user may not write is named with the user.
//
// Bytes added at the end of File, made when it does not exist; its folder must exist. Another
// user's file that this user may write only by root's leave, or one with other names, is not the
// program's: it is replaced as a plant.
void append_program_file(const std::filesystem::path& file, std::string_view bytes,
                         const std::filesystem::path& base = {});
// The first Limit bytes of File as append_program_file would add to it; empty where there is no
// such file of the program's (missing, planted, not readable).
std::string read_program_file(const std::filesystem::path& file, std::size_t limit,
                              const std::filesystem::path& base = {});
// File written whole, its missing folders made where Make_folders: the bytes go to a new file
// made exclusively beside it under a name no one can tell beforehand, which is renamed over the
// name. A file that holds the bytes already is left as it is.
void write_program_file(const std::filesystem::path& file, std::string_view bytes, bool make_folders = true,
                        const std::filesystem::path& base = {});
// Folder made with its missing parents below Base, as above. A folder that cannot be reached or
// made throws folder_error, with the platform's error number of why.
class folder_error : public std::runtime_error {
public:
    folder_error(const std::string& text, int code) : std::runtime_error(text), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};
void make_program_folder(const std::filesystem::path& folder, const std::filesystem::path& base = {});
// File removed through its folder reached as above: a link at its name goes, what it names
// stays; a linked folder on the way is never entered. A missing file is no error.
void remove_program_file(const std::filesystem::path& file, const std::filesystem::path& base = {});
// The regular file that a write of File below Base (reached as above) would replace: none there
// (or no way to it, left for the write to refuse), one this user may write, one without any
// write bit, or one this user may not write.
enum class earlier_program_file { none, writable, read_only, not_writable };
earlier_program_file program_file_access(const std::filesystem::path& file, const std::filesystem::path& base = {});

// A file only its owner may read or write (mode 0600), written whole from bytes: made under a
// new name beside it (created exclusively, no link followed) and renamed over the old one, so
// that a link, a file of other permissions or a half-written file never stands in its place.
// A pipe, a device, a socket or a folder of that name is refused, as replace_file refuses it.
// A failure throws with the platform's text and leaves the old file as it was.
void write_private_file(const std::filesystem::path& file, std::string_view bytes);

// A file replaced whole or not at all: the bytes go to a new file beside it, synced, that is
// renamed over the name, with the earlier file's owner, group, bits, ACL and attributes given to
// it before its first byte; a reader or a crash sees the earlier file or the new one. Where the
// new file could not have the earlier owner and group (a save by a user who is not the owner or
// not in its group), the file has other hard links or the folder takes no new file, the file
// itself is written, so that nothing changes who may read or write it: the new bytes go first,
// whole and synced, past the file's end behind a trailer, and only then over its front
// (file_journal.h); whoever reads the file after a kill or a power cut reads the earlier bytes or
// the new ones whole, and nothing is written anywhere else. A full disk refuses the save with the
// earlier file whole. A failure names File. What is not a regular file is refused
// (O arquivo "x" não é um arquivo regular e foi recusado), and so is one the user may not write or
// without any write bit (Cannot open file "x". Permission denied). A link keeps pointing where it
// did.
void replace_file(const std::filesystem::path& file, std::string_view bytes);
// A file saved from what it holds: Change gets its bytes (null where there is no file, or the user
// may not read it) and gives the new ones, the file locked against every other read and save from
// that read to the save's last sync. Saved as replace_file saves.
// A file it makes is made with New_mode (less the umask): a settings file that holds passwords, none
// for others.
using change_function = std::function<std::string(const std::string* earlier)>;
void update_file(const std::filesystem::path& file, const change_function& change, mode_t new_mode = 0666);

}  // namespace runtime
