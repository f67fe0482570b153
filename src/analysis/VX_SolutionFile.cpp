/*
 * Stores a run's solution as a stamp of its model, the step records and a closing seal, and lets a
 * later run judge whether those records fit its own model. Create writes the stamp and starts the
 * hashing of what follows, and Seal ends it with the length and hash of the records. On the
 * reading side ReadStamp and stamp_difference judge the model, and OpenRecords reads the records
 * through against the seal before it stands at the first of them. Reasons travel as texts, empty
 * for a match, and refuse_stored_solution exchanges them so that the processes stop together with
 * one message.
 */
#include "analysis/VX_SolutionFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "io/VX_FrameHash.h"
#include "io/VX_RunFiles.h"

namespace {

constexpr char stamp_tag[8] = {'V', 'X', 'S', 'O', 'L', 'V', 'E', 'D'};
// Readers accept exactly this number: ReadStamp names both versions in its reason and OpenRecords
// stops, so raising it shuts out the files stored before.
constexpr int32_t stamp_version = 4;
constexpr char seal_tag[8] = {'V', 'X', 'S', 'O', 'L', 'E', 'N', 'D'};

// Copies the object as it lies in memory, so numbers stand in the file in the byte order of the
// machine that wrote them.
void append_bytes(std::string* to, const void* from, size_t n) {
  to->append(static_cast<const char*>(from), n);
}

// The counterpart of StampReader::Text: an int32 length, then the bytes without a terminator. "ab"
// takes 6 bytes and an empty text 4, which is where the 16 bytes per card field in ReadStamp come
// from.
void append_text(std::string* to, const std::string& text) {
  const auto length = static_cast<int32_t>(text.size());
  append_bytes(to, &length, sizeof length);
  to->append(text);
}

// Reads the texts of the stamp's cards within the `left` bytes that remain of it; false
// when a length does not fit them.
class StampReader {
 public:
  // The stream must already stand at the first byte that `left` counts; the reader neither opens
  // nor closes it.
  StampReader(FILE* stream, int64_t left) : stream(stream), left(left) {}
  // Takes n from the budget before it reads, so a length beyond the stamp fails without touching
  // the stream. A length of 0 succeeds without a read, which lets an empty vector pass its data
  // pointer.
  bool Bytes(void* to, int64_t n) {
    if (n < 0 || n > left) return false;
    left -= n;
    return n == 0 || std::fread(to, 1, static_cast<size_t>(n), stream) == static_cast<size_t>(n);
  }
  bool Int(int32_t* v) { return Bytes(v, sizeof *v); }
  // The length is held against the bytes that remain before the text is sized, so a damaged length
  // cannot ask for more memory than the stamp has bytes.
  bool Text(std::string* text) {
    int32_t length = 0;
    if (!Int(&length) || length < 0 || length > left) return false;
    text->assign(static_cast<size_t>(length), '\0');
    return Bytes(text->data(), length);
  }
  // Must be 0 once everything is read; ReadStamp takes leftover bytes as a broken stamp.
  int64_t Left() const { return left; }

 private:
  FILE* stream;
  int64_t left;
};

// The static kind is asked first, then AC, and what is neither counts as transient: staticKind 0,
// ac 1 and displacement 1 give "an AC analysis with DISPLACEMENT 1".
std::string kind_text(const VX_SolutionStampHead& h) {
  std::string text = h.staticKind == 1   ? "a static analysis"
                     : h.staticKind == 2 ? "a static analysis driven through the time steps"
                     : h.ac != 0         ? "an AC analysis"
                                         : "a transient analysis";
  if (h.displacement != 0) text += " with DISPLACEMENT " + std::to_string(h.displacement);
  return text;
}

std::string table_text(const VX_SolutionStampHead& h) {
  char text[160];
  std::snprintf(text, sizeof text, "%d step%s from %.9g s to %.9g s", h.steps,
                h.steps == 1 ? "" : "s", h.firstTime, h.lastTime);
  return text;
}

// The first step whose time differs between the tables by more than 1e-9 of the
// longest step (or of the largest time with a single one): times summed in another
// order round otherwise. The size of a when none does.
size_t first_other_time(const std::vector<double>& a, const std::vector<double>& b) {
  // Times 0, 0.1 and 0.3 give a longest step of 0.2 and so a tolerance of 2e-10.
  double step = 0.0;
  for (size_t k = 1; k < a.size(); ++k) step = std::max(step, std::fabs(a[k] - a[k - 1]));
  // Reached with a single time or with equal ones. If those are all 0 the tolerance is 0 as well,
  // and then just exactly equal times agree.
  if (step == 0.0) {
    for (double t : a) step = std::max(step, std::fabs(t));
  }
  const double tolerance = 1e-9 * step;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
    // Written as a negated "within" so that a NaN in either table counts as a difference; a plain
    // "greater than" would let it pass.
    if (!(std::fabs(a[k] - b[k]) <= tolerance)) return k;
  }
  // Also returned when b is the shorter table and agrees as far as it goes, so the caller has to
  // compare the sizes itself.
  return a.size();
}

// What differs between this run's model and the one the stored solution was solved for,
// the first difference in the order a user would look for it; "" for none.
std::string stamp_difference(const VX_SolutionStamp& here, const VX_SolutionStamp& there) {
  // a is this run and b the run that solved; the messages below rely on that order.
  const VX_SolutionStampHead& a = here.head;
  const VX_SolutionStampHead& b = there.head;
  if (b.domain != a.domain) {
    return "it holds the domain of process " + std::to_string(b.domain) +
           " (a file of another run directory)";
  }
  if (a.staticKind != b.staticKind || a.ac != b.ac || a.transient != b.transient ||
      a.displacement != b.displacement) {
    return "it holds the solution of " + kind_text(b) + " and this run is " + kind_text(a);
  }
  // Its records hold the slide unknowns of the sliding boundaries in the layout the solve
  // set up for them; a run without the solve has no such layout to read them into.
  if (a.displacement == 2) {
    return "a sliding model (DISPLACEMENT 2) is post-processed only by the run that solves it";
  }
  // A difference in the number of steps, at the start or at the last time shows in the summary of
  // both tables, so it is reported that way. With five times, k of 0 or 4 gives the summary, k of
  // 2 the message on the single step further down, and k of 5 means agreement.
  const size_t k = first_other_time(here.times, there.times);
  if (a.steps != b.steps || here.times.size() != there.times.size() ||
      (k < here.times.size() && (k == 0 || k + 1 == here.times.size()))) {
    return "the time table of this run has " + table_text(a) + ", the run that solved it had " +
           table_text(b);
  }
  // Both tables have the same size from here on, so k indexes either of them.
  if (k < here.times.size()) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "step %zu of this run's time table is at %.15g s and was at %.15g s in the "
                  "run that solved it",
                  k, here.times[k], there.times[k]);
    return text;
  }
  // Compared exactly. Outside an AC analysis both are 0, and the kinds were found equal above.
  if (a.frequency != b.frequency) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "FREQUENCY is %.15g Hz in this run and was %.15g Hz in the run that solved it",
                  a.frequency, b.frequency);
    return text;
  }
  // Has to come before the mesh hash: the message there says that the mesh cards are the same,
  // which holds because a changed card has already returned here.
  const std::string card = changed_card_field(here.cards, there.cards,
                                              "the run that solved it");
  if (!card.empty()) return card;
  if (a.meshHash != b.meshHash) {
    return "it was solved on other meshes than those of file mesh_data of this run (the mesh "
           "cards are the same: the mesh files or the material settings of the "
           "pre-processing changed)";
  }
  // The exemption is one-sided: 0 in this run's stamp skips the test, while 0 in the stored one
  // differs from a known count.
  if (a.unknowns != 0 && a.unknowns != b.unknowns) {
    return "it holds " + std::to_string(b.unknowns) + " unknowns and the model of this run has " +
           std::to_string(a.unknowns);
  }
  return std::string();
}

}  // namespace

// head.bytes stays 0 here, since the length is known once Create has laid out the cards and times.
VX_SolutionStamp solution_stamp(VX_Analysis& analysis) {
  VX_SolutionStamp stamp;
  VX_SolutionStampHead& h = stamp.head;
  std::memcpy(h.tag, stamp_tag, sizeof h.tag);
  h.version = stamp_version;
  h.domain = process_rank;
  h.meshHash = analysis.meshDataHash;
  const VX_AnalysisType& type = analysis.AnalysisType();
  h.staticKind = type.staticKind;
  h.ac = type.ac;
  h.transient = type.transient;
  // The first flag that is set decides, and 0 means that none is.
  h.displacement = type.displacement1 ? 1 : type.displacement2 ? 2 : type.displacement3 ? 3 : 0;
  // Without global potentials or a mesh set the count keeps its 0, which stamp_difference reads as
  // not yet known.
  if (analysis.globalPotentials) {
    if (VX_MeshSetPotentials* potentials = analysis.MeshSetPotentials()) {
      h.unknowns = analysis.AnalysisServices().mesh_set_unknown_count(potentials);
    }
  }
  h.solveId = analysis.runIdentity;
  if (type.ac) h.frequency = analysis.Settings().analysis.ac.frequency;
  // The analysis's own table goes before the global one; with neither, the times stay empty and
  // the head's time fields 0.
  const TimeSteps* table = analysis.timeSteps ? analysis.timeSteps : time_steps;
  if (table) {
    stamp.times = step_times(*table);
    h.firstTime = stamp.times.front();
    h.lastTime = stamp.times.back();
    // The start is among the times, so five times are 4 steps. The table must yield at least one
    // time, or front and back above have nothing to refer to.
    h.steps = static_cast<int32_t>(stamp.times.size()) - 1;
  }
  stamp.cards = analysis.Settings().analysis.modelCards;
  return stamp;
}

// Builds the whole stamp in memory first, because its head comes first in the file but holds the
// length of all that follows.
void VX_SolutionFile::Create(const VX_SolutionStamp& stamp) {
  Open("w");
  FILE* stream = Stream();
  VX_CHECK(stream != nullptr);
  // Room for the head, filled in below when the length is known.
  std::string bytes(sizeof(VX_SolutionStampHead), '\0');
  const auto count = static_cast<int32_t>(stamp.cards.size());
  append_bytes(&bytes, &count, sizeof count);
  for (const VX_CardField& field : stamp.cards) {
    append_text(&bytes, field.title);
    append_text(&bytes, field.name);
    append_text(&bytes, field.value);
    append_text(&bytes, field.written);
  }
  const auto times = static_cast<int32_t>(stamp.times.size());
  append_bytes(&bytes, &times, sizeof times);
  append_bytes(&bytes, stamp.times.data(), stamp.times.size() * sizeof(double));
  VX_SolutionStampHead head = stamp.head;
  // Counts the hash that is still to be appended. Without cards and times the stamp is 88 + 4 + 4
  // + 8 = 104 bytes.
  head.bytes = static_cast<int64_t>(bytes.size() + sizeof(uint64_t));
  // The head must be in place before the hash is formed, since StampIsSound hashes from byte 0.
  std::memcpy(&bytes[0], &head, sizeof head);
  // The hash that ends the stamp, of its bytes before it.
  VX_FrameHash hash;
  hash.Add(bytes.data(), bytes.size());
  const uint64_t value = hash.Value();
  append_bytes(&bytes, &value, sizeof value);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Begun after the stamp has gone out, so that the hash and length of the records start right
  // behind it, where CheckRecords starts too.
  BeginHashedWrites();
  writingRecords = true;
}

// The flag makes a second call do nothing, so OpenRecords can call it without knowing whether this
// run wrote the file.
void VX_SolutionFile::Seal() {
  if (!writingRecords) return;
  writingRecords = false;
  // Hashing ends before the seal is written; otherwise the seal's own 24 bytes would count as
  // records.
  const HashedBytes records = EndHashedWrites();
  if (records.error != 0) stop_on_refused_write(Name(), records.error);
  VX_SolutionSeal seal{};
  seal.bytes = records.bytes;
  seal.hash = records.hash;
  std::memcpy(seal.tag, seal_tag, sizeof seal.tag);
  std::fwrite(&seal, sizeof seal, 1, Stream());
  Close();
}

// Finds the seal from the end of the file: with a stamp of 104 bytes and a file of 228, it begins
// at 204 and the records are 100 bytes long. On success the stream is left behind the records, so
// the caller must seek back.
std::string VX_SolutionFile::CheckRecords(int64_t stampBytes, int64_t* bytes) {
  FILE* stream = Stream();
  struct stat status {};
  if (fstat(fileno(stream), &status) != 0) return "it cannot be read through";
  const auto size = static_cast<int64_t>(status.st_size);
  VX_SolutionSeal seal{};
  const int64_t sealAt = size - static_cast<int64_t>(sizeof seal);
  // A file too short for a seal behind its stamp gives a position inside the stamp and is refused
  // before any seek.
  if (sealAt < stampBytes || fseeko(stream, static_cast<off_t>(sealAt), SEEK_SET) != 0 ||
      std::fread(&seal, sizeof seal, 1, stream) != 1 ||
      std::memcmp(seal.tag, seal_tag, sizeof seal.tag) != 0) {
    return "its records end without the seal that a solving run writes after its last step "
           "(the solve did not end, or the file was cut short)";
  }
  // Once the lengths agree, the loop below reads exactly the bytes between stamp and seal and its
  // count cannot be negative.
  if (seal.bytes != sealAt - stampBytes) {
    return "its records are " + std::to_string(sealAt - stampBytes) +
           " bytes long and the solving run wrote " + std::to_string(seal.bytes) +
           " (the file was cut or extended since)";
  }
  if (fseeko(stream, static_cast<off_t>(stampBytes), SEEK_SET) != 0) {
    return "it cannot be read through";
  }
  VX_FrameHash hash;
  // Read in pieces of 1 MiB so that the size of the records does not set the memory needed; 2.5
  // MiB take two full pieces and a half one.
  std::vector<unsigned char> chunk(size_t{1} << 20);
  for (int64_t left = seal.bytes; left > 0;) {
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    if (std::fread(chunk.data(), 1, n, stream) != n) return "it cannot be read through";
    hash.Add(chunk.data(), n);
    left -= static_cast<int64_t>(n);
  }
  if (hash.Value() != seal.hash) {
    return "its records do not match the hash that the solving run sealed them with (bytes "
           "were changed since it was written)";
  }
  *bytes = seal.bytes;
  return std::string();
}

void VX_SolutionFile::OpenRecords() {
  Seal();
  Open("r");
  FILE* stream = Stream();
  VX_SolutionStampHead head{};
  // The head is already read when BytesLeft is asked, so its size is taken off: a stamp of 104
  // bytes needs 16 more.
  const bool whole = stream && std::fread(&head, sizeof head, 1, stream) == 1 &&
                     std::memcmp(head.tag, stamp_tag, sizeof head.tag) == 0 &&
                     head.version == stamp_version &&
                     head.bytes >= static_cast<int64_t>(sizeof head) &&
                     head.bytes - static_cast<int64_t>(sizeof head) <= BytesLeft();
  if (!whole) {
    stop_runf(1, StopLog::errors_and_check,
              "**** File %s has no whole stamp of the model it was solved for before its "
              "records. Job stops. ****\n",
              Name().c_str());
  }
  int64_t bytes = 0;
  // Called with an empty reason too, because it is collective: a process that skipped it would
  // leave the others waiting in the exchange.
  refuse_stored_solution(*this, CheckRecords(head.bytes, &bytes));
  VX_CHECK(fseeko(stream, static_cast<off_t>(head.bytes), SEEK_SET) == 0);
  // Sets the end of the data at the seal's first byte, so that the seal is not read as a further
  // record.
  EndPayloadAt(head.bytes + bytes);
}

bool VX_SolutionFile::StampIsSound(int64_t bytes) {
  FILE* stream = Stream();
  const off_t at = ftello(stream);
  // Read in pieces: the length is not known to be sound before the hash is checked.
  VX_FrameHash hash;
  std::vector<char> piece(size_t{1} << 16);
  bool sound = at >= 0 && fseeko(stream, 0, SEEK_SET) == 0;
  // Leaves out the last 8 bytes, the stored hash itself; the stream then stands right at it for
  // the read below.
  for (int64_t left = bytes - static_cast<int64_t>(sizeof(uint64_t)); sound && left > 0;) {
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    sound = std::fread(piece.data(), 1, n, stream) == n;
    hash.Add(piece.data(), n);
    left -= static_cast<int64_t>(n);
  }
  uint64_t written = 0;
  sound = sound && std::fread(&written, sizeof written, 1, stream) == 1 && written == hash.Value();
  // The seek is the first operand so that the position is restored even when the stamp is not
  // sound; ReadStamp goes on reading from there.
  return fseeko(stream, at, SEEK_SET) == 0 && sound;
}

// The contents of stamp count when the returned text is empty; on a failure it may be partly
// filled.
std::string VX_SolutionFile::ReadStamp(VX_SolutionStamp* stamp) {
  // A pipe in its place would wait for a writer for ever.
  struct stat status {};
  if (stat((run_directory + Name()).c_str(), &status) == 0 && !S_ISDIR(status.st_mode) &&
      !S_ISREG(status.st_mode)) {
    return "file " + Name() + " is no regular file";
  }
  const std::string problem = input_problem(Name());
  if (!problem.empty()) return problem;
  Open("r");
  FILE* stream = Stream();
  VX_SolutionStampHead& head = stamp->head;
  std::string reason;
  // Tag, version, length and hash are tested in this order, because each makes the next
  // meaningful: a head of another version may hold something else where the length is expected.
  if (!stream || std::fread(&head, sizeof head, 1, stream) != 1 ||
      std::memcmp(head.tag, stamp_tag, sizeof head.tag) != 0) {
    reason = "it has no stamp of the model it was solved for (it was written by an older "
             "release, or it is no solution file)";
  } else if (head.version != stamp_version) {
    reason = "its stamp is of format version " + std::to_string(head.version) +
             " and this program reads version " + std::to_string(stamp_version);
  } else if (head.bytes < static_cast<int64_t>(sizeof head + sizeof(uint64_t)) ||
             head.bytes - static_cast<int64_t>(sizeof head) > BytesLeft()) {
    reason = "its stamp of the model it was solved for is cut short or broken";
  } else if (!StampIsSound(head.bytes)) {
    reason =
        "its stamp of the model it was solved for does not match the hash that the "
        "solving run wrote after it (bytes were changed since it was written)";
  } else {
    // Limited to what lies between head and hash: 8 bytes for a stamp of 104, just the two counts.
    StampReader in(stream, head.bytes - static_cast<int64_t>(sizeof head + sizeof(uint64_t)));
    int32_t count = 0;
    // A field takes four lengths at least.
    bool whole = in.Int(&count) && count >= 0 && int64_t{count} * 16 <= in.Left();
    if (whole) stamp->cards.resize(static_cast<size_t>(count));
    for (size_t k = 0; whole && k < stamp->cards.size(); ++k) {
      VX_CardField& field = stamp->cards[k];
      whole = in.Text(&field.title) && in.Text(&field.name) && in.Text(&field.value) &&
              in.Text(&field.written);
    }
    int32_t times = 0;
    // The count is checked against the bytes that remain before the vector is sized, as for the
    // cards.
    whole = whole && in.Int(&times) && times >= 0 &&
            int64_t{times} * static_cast<int64_t>(sizeof(double)) <= in.Left();
    if (whole) stamp->times.resize(static_cast<size_t>(times));
    whole = whole && in.Bytes(stamp->times.data(),
                              static_cast<int64_t>(stamp->times.size() * sizeof(double)));
    if (!whole || in.Left() != 0) reason = "its stamp of the model it was solved for is cut short or broken";
  }
  Close();
  return reason;
}

void refuse_stored_solution_of_another_model(VX_Analysis& analysis) {
  if (!analysis.solutionFile) analysis.solutionFile = std::make_unique<VX_SolutionFile>("solution");
  VX_SolutionFile& file = *analysis.solutionFile;
  VX_SolutionStamp stored;
  std::string reason = file.ReadStamp(&stored);
  if (reason.empty()) reason = stamp_difference(solution_stamp(analysis), stored);
  // The files of all processes must come from one solving run: the first process whose
  // stamp was read names the identity the others must carry.
  const std::vector<int64_t> ids = mpi_allgather_int64s(
      {reason.empty() ? static_cast<int64_t>(stored.head.solveId) : int64_t{0}});
  // A process whose file failed sends 0 and is passed over. With ids 7, 7, 9 process 2 is refused
  // against process 0; with 0, 7, 7 process 1 names the identity and process 0 keeps the reason it
  // already has.
  const auto named = std::find_if(ids.begin(), ids.end(), [](int64_t id) { return id != 0; });
  if (reason.empty() && named != ids.end() && ids[static_cast<size_t>(process_rank)] != *named) {
    reason = "it was written by another solving run than the file of process " +
             std::to_string(named - ids.begin());
  }
  refuse_stored_solution(file, reason);
}

uint64_t draw_run_identity() {
  uint64_t id = 0;
  if (process_rank == 0) {
    std::random_device device;
    const auto now = static_cast<uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count());
    // Two 32-bit draws fill the upper and lower half; the clock and the process id are mixed in on
    // top.
    id = (uint64_t{device()} << 32 | device()) ^ now ^ (static_cast<uint64_t>(getpid()) << 16);
    // 0 is kept free, since the comparison of identities uses it for a process without a readable
    // stamp.
    if (id == 0) id = 1;
  }
  // The other processes send their 0, and the front entry is that of process 0.
  return static_cast<uint64_t>(mpi_allgather_int64s({static_cast<int64_t>(id)}).front());
}

void refuse_stored_solution(const VX_SolutionFile& file, std::string reason) {
  const int processes = mpi_running() ? mpi_size() : 1;
  std::vector<int> fails(static_cast<size_t>(processes));
  mpi_allgather_int(reason.empty() ? 0 : 1, fails.data());
  std::string failing;
  int first = -1;
  for (int p = 0; p < processes; ++p) {
    if (fails[static_cast<size_t>(p)] == 0) continue;
    if (first < 0) first = p;
    failing += (failing.empty() ? "" : ", ") + std::to_string(p);
  }
  // Returns after the exchange, so every process has taken part in it.
  if (first < 0) return;
  // Replaces each process's own reason by that of the first failing one, so that all build the
  // same message. Flags 0, 1, 0, 1 give "of processes 1, 3" and the reason of process 1.
  mpi_broadcast_string(reason, first);
  std::string message = "**** The stored solution in file " + file.Name();
  if (processes > 1) {
    message += (failing.find(',') == std::string::npos ? " of process " : " of processes ") +
               failing;
  }
  message += " cannot be post-processed by this run: " + reason +
             ". A run with SOLVE_EQUATION 0 post-processes the solution that an earlier run "
             "solved for the same model: solve it again (SOLVE_EQUATION 1). Job stops. ****\n";
  stop_run_together(1, StopLog::errors_and_check, message);
}

bool agree_stored_step(const VX_SolutionFile& file, bool read, int32_t step) {
  const int processes = mpi_running() ? mpi_size() : 1;
  std::vector<int> steps(static_cast<size_t>(processes));
  // INT_MIN stands for "no record", so it cannot serve as a step number.
  mpi_allgather_int(read ? step : INT_MIN, steps.data());
  int odd = -1;
  for (int p = 1; p < processes && odd < 0; ++p) {
    if (steps[static_cast<size_t>(p)] != steps[0]) odd = p;
  }
  // All entries are equal here, so the first one tells whether a step was read or the records
  // ended everywhere.
  if (odd < 0) return steps[0] != INT_MIN;
  auto holds = [&](int p) {
    const int s = steps[static_cast<size_t>(p)];
    return "process " + std::to_string(p) +
           (s == INT_MIN ? std::string(" has no further whole record")
                         : " holds step " + std::to_string(s));
  };
  stop_run_together(1, StopLog::errors_and_check,
                    "**** The stored solution in file " + file.Name() +
                        " differs between the processes: " + holds(odd) + " where " + holds(0) +
                        ", so the files are not of one solve or one of them was cut short. "
                        "Solve it again (SOLVE_EQUATION 1). Job stops. ****\n");
}
