#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// True when path names a directory.
bool is_directory(const std::string& path);
// Why the run file name cannot serve as input: "" when it opens for reading, else
// "file NAME cannot be opened: REASON" (the system's) or "file NAME cannot be read: it is
// a directory" (the texts of the stops of VX_File::Open without their frame).
std::string input_problem(const std::string& name);

// The stop of a write that a file refused: "**** File NAME[ of process P] cannot be
// written: REASON[ (what it means)]. Job stops. ****" with the reason of errno `error`.
[[noreturn]] void stop_on_refused_write(const std::string& name, int error);

// A run file: a name relative to the run directory (or an absolute path, the input
// given with "-f"), opened lazily at run_file_path(name); a file that cannot be opened
// stops the job, and so does a file opened for writing that is the card input
// (refuse_writing_over_input). A file opened
// for writing keeps the first write that the system refused (a full disk, a file-size
// limit) with its reason, and the job stops on it, naming the file and the reason, when
// the file is closed, opened again or checked (CheckWrites) on the main thread: no run
// goes on past a cut-short file, and none ends as if its files were whole.
class VX_File {
 public:
  explicit VX_File(const char* name);
  virtual ~VX_File();
  VX_File(const VX_File&) = delete;
  VX_File& operator=(const VX_File&) = delete;

  // Opens the file with the mode and returns its stream. On a file that is already
  // open, only rewinds the stream and returns it (the mode is not looked at). A file
  // that cannot be opened stops the job with "****  process P (run directory DIR): file
  // NAME cannot be opened: REASON **** " (the system's reason); a directory opened for
  // reading with "... file NAME cannot be read: it is a directory **** ". A write refused
  // since the file was last opened anew stops the job (stop_on_refused_write) before
  // anything is opened.
  virtual FILE* Open(const char* mode);
  // The run-time mode for a requested mode.
  virtual std::string OpenMode(const char* mode) const = 0;
  // Closes the stream when open; returns the run-time close result, else 0. A write
  // that the file refused, also one of the buffered text that the close writes out,
  // stops the job here; on a background-write thread (VX_BackgroundWrites.h) it is kept
  // for the main thread's next Open or CheckWrites instead.
  int Close();
  // Closes the stream without judging the writes (the error stays kept): the close of
  // the destructor and of the stop path.
  virtual int CloseStream();
  // On the main thread: writes out what the stream holds when the file is open for
  // writing, and stops the job on a write that the file refused.
  void CheckWrites();
  // The errno of the first write that the file refused since it was last opened anew,
  // 0 when none was.
  int WriteError() const { return writeError.load(); }

  FILE* Stream() const { return stream; }
  // 0 closed, 1 open with a mode beginning with "r", 2 open otherwise.
  int State() const { return state; }
  const std::string& Name() const { return name; }
  // run_file_path(name) from the last open; empty before the first open.
  const std::string& FullPath() const { return fullPath; }
  // The file descriptor under the stream while the file is open, else -1.
  int Descriptor() const;

 protected:
  // Writes out what the streams over the file hold.
  virtual void FlushStreams();

  FILE* stream = nullptr;
  int state = 0;
  std::string name;
  std::string fullPath;

 private:
  struct Sink;
  struct DeleteSink {
    void operator()(Sink* sink) const;
  };
  // Stops the job on a kept refused write (the main thread only).
  void StopOnRefusedWrite();

  // The descriptor under a stream opened for writing, which records every refused
  // write; null for a file opened for reading only.
  std::unique_ptr<Sink, DeleteSink> sink;
  // Written by the thread that writes the file, read by the main thread.
  std::atomic<int> writeError{0};
};

// A data line of a card file as its reader took it: where it begins in the file (-1 when
// unknown), the line as read, the title and scan format that its reader gave it (empty
// when it had none), and how the reader took what the format does not tell.
struct KeptCard {
  long lineStart = -1;
  std::string line;
  std::string title;
  std::string format;
  // Read without a title of its own: a further line of the card before it, on which a
  // value list or a table goes on.
  bool further = false;
  // Read as a value list: listWords holds the words that the list took from the line, in
  // order, and no other word of the line is read.
  bool list = false;
  std::vector<std::string> listWords;
  // The row of a matrix (from 1) that the list is, 0 for a list that is no row, and the
  // column of the first of listWords in it (a row goes on over further lines): the words
  // of a row are named by their row and column, those of another list by their place in
  // the line.
  int listRow = 0;
  int listFirstColumn = 1;
  // The keyword of the line (its first word) by the reader's own spelling, when the reader
  // took a word that it accepts in any case or by an alias; empty otherwise.
  std::string keyword;
  // A title whose columns name the fields where the card's own title does not name them
  // all; empty otherwise.
  std::string fieldNames;
  // Text that the reader read outside the card reader (a function definition): its
  // comparable form, the card's one field; empty for a card line.
  std::string definition;
};

// A text run file with the number of cards read from it so far.
class VX_TextFile : public VX_File {
 public:
  using VX_File::VX_File;
  // Opens as VX_File does and sets the card counter to 0 (and forgets the last card).
  FILE* Open(const char* mode) override;
  std::string OpenMode(const char* mode) const override;

  int cardCount = 0;
  // Offset in the file of the first character of the last card line read, or -1: a card
  // error finds the card's line number from it.
  long cardLineStart = -1;
  // The title of the last card read that had one (a continuation line belongs to it);
  // null for a line read without a title. Not owned: titles are string literals.
  const char* cardTitle = nullptr;
  // When set, every data line read for a card is kept in keptCards with its title and
  // format (the input file, whose copies the processes compare once they have read it).
  // Opening the file forgets the lines kept before.
  bool keepCards = false;
  std::vector<KeptCard> keptCards;
};

// A binary run file in the machine's byte order (4-byte ints, 8-byte doubles). The
// record operations do not check for short reads; a short write is kept as the
// file's refused write (VX_File).
class VX_BinaryFile : public VX_File {
 public:
  using VX_File::VX_File;
  ~VX_BinaryFile() override;
  // Opens as VX_File does; an end of payload set before is forgotten, and so is a hashed
  // read not ended (BeginHashedReads). A file whose writes are being hashed is not opened
  // again before EndHashedWrites.
  FILE* Open(const char* mode) override;
  // Closes as VX_File does, the stream set over the file by BeginHashedWrites or
  // BeginHashedReads first (a hashed write or read is not finished: its hash is dropped).
  int CloseStream() override;
  // "b" after the first character of the mode: w -> wb, r+ -> rb+, w+ -> wb+.
  std::string OpenMode(const char* mode) const override;

  void WriteInt(int32_t v);
  void WriteDouble(double x);
  // Writes count values of size bytes each from data. With write-behind on, they go out
  // in chunks, and after each chunk the kernel is asked to write the file's pages out
  // and to drop from the page cache those already written: a large work file then
  // takes a few chunks of fresh memory rather than its whole size, which on a virtual
  // machine that hands freed memory back to its host is what the writing costs. The
  // bytes in the file are the same either way; a later read of the dropped part comes
  // from the disk.
  void WriteValues(const void* data, size_t size, size_t count);
  // Write-behind for the values written from now on (off when the file is made): for a
  // work file written once and not read back soon.
  void SetWriteBehind(bool on) { writeBehind = on; }
  int32_t ReadInt();
  void ReadInts(int n, int32_t* values);
  void ReadDoubles(int n, double* values);
  // int a, int n, then n doubles.
  void WriteIndexedDoubles(int32_t a, int32_t n, const double* values);
  // Bytes between the current position and the end of the file, for checking a
  // stored count before it sizes an allocation; -1 when the file is not open or its
  // stream cannot seek. The position is kept. With an end of payload set, the bytes
  // up to it.
  int64_t BytesLeft() const;

  // From here on, every byte written to the file, through the record operations or
  // straight to Stream(), is hashed (VX_FrameHash) as it goes out, in the order of the
  // file: Stream() is a stream that feeds the hash and passes the bytes on to the file.
  // The bytes in the file are the same. For a file written from here to its end without
  // seeking (Stream() tells its position but does not move back). The file must be
  // open for writing.
  void BeginHashedWrites();
  // What went out between BeginHashedWrites and here.
  struct HashedBytes {
    uint64_t hash = 0;
    int64_t bytes = 0;
    int error = 0;  // errno of the first write the file refused, 0 when all went out
  };
  // Flushes the hashed bytes to the file and ends the hashing: Stream() is the file's
  // own stream again, standing after the last byte.
  HashedBytes EndHashedWrites();

  // From here on, every byte that the readers take from the file, through the record
  // operations or straight from Stream(), is hashed (VX_FrameHash) as it comes in, and
  // the data end at the end of payload (EndPayloadAt, which must be set): Stream() is a
  // stream that reads the file, hashes the bytes and hands them on. What a reader takes
  // are the bytes hashed, even when the file changes meanwhile: the hash then tells the
  // change (EndHashedReads). For readers that read in the order of the file; a move
  // forward hashes the bytes passed over, a move back is served from the bytes still
  // held of the last read into the stream's buffer (what the stream gives back when it
  // moves within its buffer) and a move back beyond them is refused. A file cut meanwhile
  // shows its real end (BytesLeft). The file must be open for reading only.
  void BeginHashedReads();
  // Hashes the bytes up to the end of payload that the readers did not take and ends the
  // hashing: Stream() is the file's own stream again, standing where the readers stopped.
  // bytes counts the bytes hashed from where BeginHashedReads stood (short of the payload
  // when the file was cut meanwhile); error is the errno of a read that failed, 0 when
  // none did.
  HashedBytes EndHashedReads();

  // Until the file is opened again, its data end at offset (a framed file's payload
  // ends before its trailer, VX_FramedFile.h).
  void EndPayloadAt(int64_t offset) { payloadEnd = offset; }
  // True when the position is the end of the data (of the payload when its end is
  // set): a reader that stops short of it or has read beyond it read another layout.
  // Without a payload end, also true when the stream cannot tell.
  bool AtDataEnd() const;

 private:
  struct WriteHash;
  struct ReadHash;
  // Delete in VX_File.cpp, where WriteHash and ReadHash are complete.
  struct DeleteWriteHash {
    void operator()(WriteHash* state) const;
  };
  struct DeleteReadHash {
    void operator()(ReadHash* state) const;
  };
  // Puts `layer` over the file: Stream() is the layer until the file is closed.
  void PutOver(FILE* layer);
  // Closes the layer over the file (flushing it into the file first); the file's own
  // stream comes back. Returns the layer's close result.
  int TakeOffLayer();
  void FlushStreams() override;

  bool writeBehind = false;
  int64_t payloadEnd = -1;
  FILE* own = nullptr;  // the file's own stream while a layer is over it, else null
  std::unique_ptr<WriteHash, DeleteWriteHash> writeHash;
  std::unique_ptr<ReadHash, DeleteReadHash> readHash;
};

// The bytes of a chunk of a write-behind write.
constexpr size_t write_behind_chunk = size_t{8} << 20;
