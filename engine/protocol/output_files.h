// Output of a receiving run: the received file and its field definition file.
//
// Records go into a temporary file made beside the target, so the target
// (and its ".FLD") change only when the whole transfer succeeded:
//   open(target, append)  at the accepted header: makes the temporary
//   appendRecord(line)    per accepted data block; records are gathered
//                         in memory and written a buffer at a time, when
//                         the line is quiet (writeOut) and at commit, not
//                         one system call each
//   prepare(fld)          before the last record is acknowledged: every
//                         record, the append merge (old target and new
//                         records copied into a second temporary) and the
//                         ".FLD" temporary are written and on the disk, so a
//                         full disk or a write fault is still told to the
//                         terminal by the protocol
//   install()             once the terminal has closed: only renames (the
//                         temporaries over the target and its ".FLD") and the
//                         directory's sync remain. A failure leaves target
//                         and ".FLD" as they were.
//   commit(fld)           prepare and install in one.
//   destructor / discard()  removes whatever temporary is left.
// Every failure is 71 (Er_PATH), or 72 (Er_DISKFULL) when the disk is full.
//
// Temporaries are named ".zumo-XXXXXX" and locked (flock) while their run
// lives; open() first removes the unlocked ones a killed run left behind.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zumo::protocol {

// What the field definition file of a received data file says.
struct FieldDefinition {
    std::string fileName; // name and extension, as the system formed them;
                          // the definition file is this name with ".FLD"
    unsigned long records = 0;
    std::vector<unsigned> fieldLengths;
};

// The lines of a field definition file, CR LF ended. `modified` is the
// received file's modification time (no date line when null).
std::string fieldDefinitionText(const FieldDefinition &fld, const std::time_t *modified,
                                unsigned long size);

// Free bytes on the file system holding `directory`; 0 when it cannot be read.
std::uint64_t freeSpaceOf(const std::string &directory);

// A temporary file of this run: its name (empty once renamed to its final
// name) and its open, locked descriptor.
struct Temporary {
    std::string path;
    int fd = -1;
};

class ReceivedFile {
public:
    ReceivedFile() = default;
    ~ReceivedFile();
    ReceivedFile(const ReceivedFile &) = delete;
    ReceivedFile &operator=(const ReceivedFile &) = delete;

    // `target` is the path as formed; an existing file of that name in
    // another case is used instead. Returns 0, 71 or 72.
    int open(const std::string &target, bool append);
    bool isOpen() const { return m_temp.fd >= 0; }
    bool targetExisted() const { return m_existed; }
    const std::string &targetPath() const { return m_target; }

    // Adds one whole line; 0, 71 or 72. A write fault of gathered lines
    // shows here (from then on) or at commit.
    int appendRecord(std::span<const std::uint8_t> line);

    // Writes the gathered lines now: 0, or the code of the first failed
    // write (kept, and given again by every later call).
    int writeOut();

    // Makes everything durable that install() will put in place (and the
    // ".FLD" text of `fld` unless null); 0, 71 or 72. A failure drops the
    // temporaries; the target is untouched.
    int prepare(const FieldDefinition *fld);
    bool isPrepared() const { return m_prepared; }

    // Renames the prepared temporaries into place; 0, 71 or 72, or 77 when
    // `mayReplace` (asked right before anything is replaced) says no. The
    // temporaries are gone afterwards in every case.
    int install(const std::function<bool()> &mayReplace = {});

    // prepare() and install() in one.
    int commit(const FieldDefinition *fld, const std::function<bool()> &mayReplace = {});

    // Drops the records received so far; the target is untouched.
    void discard();

    // Lines gathered before a write: a few thousand short records.
    static constexpr std::size_t kBufferSize = 64 * 1024;

private:
    int flush();

    std::string m_target;
    std::string m_directory;
    Temporary m_temp;
    Temporary m_fldTemp;       // the prepared ".FLD", if one is wanted
    std::string m_fldPath;     // where it goes
    bool m_prepared = false;
    bool m_append = false;
    bool m_existed = false;
    std::vector<std::uint8_t> m_pending; // lines not yet written to m_temp
    int m_writeFault = 0;                // the first failed write's code
};

} // namespace zumo::protocol
