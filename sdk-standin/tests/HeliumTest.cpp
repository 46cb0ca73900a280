// helium's object machinery as the capture device relies on it: parameter
// order and committed snapshots, deferred commits, references held by
// values, arrays' active ranges, memory ownership and object handles.

#include "StatusLog.h"

#include <gtest/gtest.h>
#include <helium/BaseObject.h>
#include <helium/array/Array1D.h>
#include <helium/array/Array2D.h>
#include <helium/array/ObjectArray.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using standin_testing::StatusLog;

// Records which of its operations ran, in order, in a shared journal.
struct JournalObject : public helium::BaseObject
{
  // Both pointers are borrowed and must outlive the object; destroyed may be null when a test does
  // not follow the object's lifetime.
  JournalObject(ANARIDataType type, helium::BaseGlobalDeviceState *state,
                std::vector<std::string> *journal, bool *destroyed = nullptr)
      : helium::BaseObject(type, state), journal(journal), destroyed(destroyed)
  {
  }
  // Runs when the last reference goes, whether public or internal, which lets tests see exactly
  // which step ended the object.
  ~JournalObject() override
  {
    if (destroyed)
      *destroyed = true;
  }

  bool isValid() const override { return true; }
  bool getProperty(const std::string_view &, ANARIDataType, void *, uint64_t,
                   uint32_t) override
  {
    return false;
  }
  // Reads through paramNames() and getParam(), so during a flush the entry shows the committed
  // snapshot and not the live values. With a=1 and b=2 a geometry writes "ANARI_GEOMETRY commit
  // a=1 b=2"; a parameter of another type than ANARI_INT32 would appear as -1.
  void commitParameters() override
  {
    std::string entry = std::string(anari::toString(type())) + " commit";
    for (const std::string &name : paramNames())
      entry += " " + name + "=" + std::to_string(getParam<int32_t>(name, -1));
    journal->push_back(entry);
  }
  void finalize() override
  {
    journal->push_back(std::string(anari::toString(type())) + " finalize");
  }

  std::vector<std::string> *journal;
  bool *destroyed;
};

class HeliumTest : public ::testing::Test
{
protected:
  HeliumTest()
  {
    // Set before any object exists, so that messages from all of them reach log.
    state.statusCB = StatusLog::callback;
    state.statusCBUserPtr = &log;
  }

  // A new object with one public reference, as the device hands it out.
  JournalObject *newObject(ANARIDataType type, bool *destroyed = nullptr)
  {
    return new JournalObject(type, &state, &journal, destroyed);
  }

  // What anariSetParameter and anariCommitParameters do to an object.
  static void set(helium::BaseObject *o, const char *name, int32_t v)
  {
    // The change is stamped only if the value differs, so setting an equal value again leaves
    // nothing to commit.
    if (o->setParam(name, ANARI_INT32, &v))
      o->markParameterChanged();
  }
  void commit(helium::BaseObject *o)
  {
    // Fixes the values at the time of the call. commitParameters() runs only at the flush and
    // reads them from this snapshot.
    o->snapshotParameters();
    state.commitBuffer.addObjectToCommit(o);
  }

  // Declared before state and so destroyed after it: the commit buffer releases objects still
  // queued as it goes, and those may still send messages here.
  StatusLog log;
  std::vector<std::string> journal;
  helium::BaseGlobalDeviceState state{nullptr};
};

// Overwriting a value keeps its place, while removing and setting it again puts it at the end, so
// the two names trade places.
TEST_F(HeliumTest, ParametersKeepTheOrderInWhichTheyWereFirstSet)
{
  JournalObject *o = newObject(ANARI_GEOMETRY);
  set(o, "vertex.position", 1);
  set(o, "radius", 2);
  set(o, "vertex.position", 3);
  EXPECT_EQ(o->paramNames(),
            (std::vector<std::string>{"vertex.position", "radius"}));
  o->removeParam("vertex.position");
  set(o, "vertex.position", 4);
  EXPECT_EQ(o->paramNames(),
            (std::vector<std::string>{"radius", "vertex.position"}));
  // Drops the only reference and so destroys the object. Each test has to do this for the objects
  // it made.
  o->refDec(helium::RefType::PUBLIC);
}

TEST_F(HeliumTest, CommitSeesTheParametersOfTheCommitCallOnly)
{
  JournalObject *o = newObject(ANARI_GEOMETRY);
  set(o, "a", 1);
  set(o, "b", 2);
  commit(o);
  set(o, "a", 10); // after the commit call: not part of it
  set(o, "c", 3);
  // Calls removeParam() directly, which stamps no change in this test; the second commit is due
  // because of "a" and "c".
  o->removeParam("b");
  state.commitBuffer.flush();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0], "ANARI_GEOMETRY commit a=1 b=2");
  // Outside the commit, reads see the live parameters again.
  EXPECT_EQ(o->getParam<int32_t>("a", 0), 10);
  EXPECT_FALSE(o->hasParam("b"));

  // The changes after the snapshot are still pending for the next commit.
  commit(o);
  state.commitBuffer.flush();
  EXPECT_EQ(journal.back(), "ANARI_GEOMETRY finalize");
  // "a" kept its place and took its new value, "b" is gone, and "c" was added at the end.
  EXPECT_EQ(journal[2], "ANARI_GEOMETRY commit a=10 c=3");
  o->refDec(helium::RefType::PUBLIC);
}

TEST_F(HeliumTest, FlushSkipsUnchangedObjectsAndFinalizesLeavesFirst)
{
  JournalObject *frame = newObject(ANARI_FRAME);
  JournalObject *geometry = newObject(ANARI_GEOMETRY);
  // Gets no parameter, so no change is stamped. The flush skips its commit and, with that, its
  // finalization.
  JournalObject *unchanged = newObject(ANARI_LIGHT);
  set(frame, "size", 1);
  set(geometry, "radius", 1);
  commit(frame);
  commit(geometry);
  commit(unchanged);
  EXPECT_FALSE(state.commitBuffer.empty());
  EXPECT_TRUE(journal.empty()); // deferred until the flush
  state.commitBuffer.flush();
  EXPECT_TRUE(state.commitBuffer.empty());
  // The commits follow the order of the queue, frame first. The finalizations are sorted by
  // priority, which moves the geometry ahead of the frame that may depend on it.
  EXPECT_EQ(journal, (std::vector<std::string>{"ANARI_FRAME commit size=1",
                                               "ANARI_GEOMETRY commit radius=1",
                                               "ANARI_GEOMETRY finalize",
                                               "ANARI_FRAME finalize"}));

  journal.clear();
  commit(geometry); // nothing changed since the last processed commit
  state.commitBuffer.flush();
  EXPECT_TRUE(journal.empty());
  for (auto *o : {frame, geometry, unchanged})
    o->refDec(helium::RefType::PUBLIC);
}

TEST_F(HeliumTest, ClearDropsQueuedCommitsAndTheirReferences)
{
  bool destroyed = false;
  JournalObject *o = newObject(ANARI_GEOMETRY, &destroyed);
  set(o, "radius", 1);
  commit(o);
  o->refDec(helium::RefType::PUBLIC); // the queue keeps it alive
  EXPECT_FALSE(destroyed);
  // Releases the last reference without running the commit, so the object dies and the journal
  // stays empty.
  state.commitBuffer.clear();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(journal.empty());
}

TEST_F(HeliumTest, ObjectValuesHoldAnInternalReference)
{
  bool destroyed = false;
  JournalObject *o = newObject(ANARI_GEOMETRY, &destroyed);
  // A handle is the object's address in another type. The value reads it through a pointer, hence
  // the named variable.
  auto handle = reinterpret_cast<ANARIGeometry>(o);
  {
    helium::AnariAny value(ANARI_GEOMETRY, &handle);
    EXPECT_EQ(o->useCount(helium::RefType::INTERNAL), 1u);
    helium::AnariAny copy = value;
    EXPECT_EQ(o->useCount(helium::RefType::INTERNAL), 2u);
    EXPECT_EQ(copy.getObject<helium::BaseObject>(), o);
    // Asking for a class the object does not belong to gives null, not a wrongly cast pointer.
    EXPECT_EQ(copy.getObject<helium::Array>(), nullptr);
    // The move takes over the copy's reference, so the count stays at 2 instead of rising to 3.
    helium::AnariAny moved = std::move(copy);
    EXPECT_EQ(o->useCount(helium::RefType::INTERNAL), 2u);
    value = value; // self-assignment keeps the reference
    EXPECT_EQ(o->useCount(helium::RefType::INTERNAL), 2u);

    // From here only value and moved hold the object; it dies when both go at the end of the
    // block.
    o->refDec(helium::RefType::PUBLIC);
    EXPECT_FALSE(destroyed); // still named by the values
  }
  EXPECT_TRUE(destroyed);
}

TEST_F(HeliumTest, ValuesOfEveryKindRoundTrip)
{
  const float matrix[16] = {1, 2,  3,  4,  5,  6,  7,  8,
                            9, 10, 11, 12, 13, 14, 15, 16};
  // Sixteen floats make 64 bytes, the most that a typed getParam() copies.
  helium::AnariAny m(ANARI_FLOAT32_MAT4, matrix);
  EXPECT_EQ(std::memcmp(m.data(), matrix, sizeof(matrix)), 0);

  helium::AnariAny s(ANARI_STRING, "sphere");
  EXPECT_EQ(s.getString(), "sphere");
  EXPECT_STREQ(static_cast<const char *>(s.data()), "sphere");

  // The null marks the end of the list. data() must give back the same form, with the order kept
  // and its own null after the last string.
  const char *names[] = {"b", "a", nullptr};
  helium::AnariAny list(ANARI_STRING_LIST, names);
  EXPECT_EQ(list.getStringList(), (std::vector<std::string>{"b", "a"}));
  const auto *ptrs = static_cast<const char *const *>(list.data());
  EXPECT_STREQ(ptrs[1], "a");
  EXPECT_EQ(ptrs[2], nullptr);

  int marker = 0;
  helium::AnariAny pointer(ANARI_VOID_POINTER, &marker);
  EXPECT_EQ(pointer.get<void *>(), &marker);

  helium::AnariAny flag(true);
  EXPECT_TRUE(flag.get<bool>());
  // The type is checked on reading: a bool is not reinterpreted as a float but refused with an
  // exception.
  EXPECT_THROW(flag.get<float>(), std::runtime_error);
  // Equality includes the type, so a float 1 differs from an integer 1. How the value was made
  // does not matter: the next line reads matrix[0], which is also 1.
  EXPECT_NE(helium::AnariAny(1.f), helium::AnariAny(1));
  EXPECT_EQ(helium::AnariAny(1.f), helium::AnariAny(ANARI_FLOAT32, matrix));
}

class ArrayTest : public HeliumTest
{
protected:
  // Wraps the caller's memory without copying it, so that memory must stay valid. Without a
  // deleter the array shares it; with one, the array captures it and has to hand it back through
  // the deleter.
  helium::Array1D *newArray1D(const void *mem, uint64_t n,
                              ANARIMemoryDeleter deleter = nullptr,
                              const void *deleterPtr = nullptr)
  {
    helium::Array1DMemoryDescriptor md;
    md.appMemory = mem;
    md.deleter = deleter;
    md.deleterPtr = deleterPtr;
    md.elementType = ANARI_INT32;
    md.numItems = n;
    return new helium::Array1D(&state, md);
  }
};

// What to set on an array and what range to expect. The region is used only if useRegion is set,
// and a bound left out of bounds keeps its default. "first" is an offset into the values, "size"
// the number of active elements.
struct RangeCase
{
  const char *label;
  std::vector<std::pair<std::string, uint64_t>> bounds; // "begin", "end"
  bool useRegion;
  uint64_t region[2];
  size_t first;
  size_t size;
  bool warns;
};

class ActiveRange : public ArrayTest,
                    public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(ActiveRange, SelectsTheElementsInUse)
{
  const RangeCase &c = GetParam();
  const std::vector<int32_t> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  helium::Array1D *array = newArray1D(values.data(), values.size());
  for (const auto &[name, v] : c.bounds)
    array->setParam(name, ANARI_UINT64, &v);
  if (c.useRegion)
    array->setParam("region", ANARI_UINT64_REGION1, c.region);
  // The parameters were set without the set() helper, so the change has to be stamped here.
  // Otherwise the flush would skip the commit and the whole array would stay active.
  array->markParameterChanged();
  commit(array);
  state.commitBuffer.flush();

  EXPECT_EQ(array->size(), c.size);
  // Compares addresses: the range is a view into the application's memory, not a copy of the
  // chosen elements.
  EXPECT_EQ(array->begin(), values.data() + c.first);
  EXPECT_EQ(array->beginAs<int32_t>(), values.data() + c.first);
  EXPECT_EQ(array->totalCapacity(), values.size());
  EXPECT_EQ(log.upTo(ANARI_SEVERITY_WARNING).size(), c.warns ? 1u : 0u);
  array->refDec(helium::RefType::PUBLIC);
}

// All cases use ten elements. The region {8, 50} is clamped to {8, 10} and leaves 2 elements from
// offset 8. The region {6, 2} is swapped to {2, 6} and leaves 4 from offset 2, with a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActiveRange,
    ::testing::Values(
        RangeCase{"Region", {}, true, {2, 5}, 2, 3, false},
        RangeCase{"RegionWinsOverBeginEnd",
                  {{"begin", 1}, {"end", 9}},
                  true,
                  {4, 6},
                  4,
                  2,
                  false},
        RangeCase{
            "BeginAndEnd", {{"begin", 3}, {"end", 7}}, false, {}, 3, 4, false},
        RangeCase{"BeyondTheEndIsClamped", {}, true, {8, 50}, 8, 2, false},
        RangeCase{"ReversedIsSwapped", {}, true, {6, 2}, 2, 4, true}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ArrayTest, SharedMemoryIsCopiedWhenTheApplicationLetsGo)
{
  std::vector<int32_t> values{1, 2, 3};
  helium::Array1D *array = newArray1D(values.data(), values.size());
  EXPECT_EQ(array->ownership(), helium::ArrayDataOwnership::SHARED);
  helium::IntrusivePtr<helium::Array1D> held(array); // e.g. a parameter

  // The last public reference goes while an internal one remains. The application may now reuse
  // its memory, so the array has to make its own copy at this point, before the overwrite below.
  array->refDec(helium::RefType::PUBLIC); // anariRelease
  values.assign({7, 7, 7});
  EXPECT_TRUE(array->wasPrivatized());
  EXPECT_NE(array->data(), values.data());
  const auto *copy = array->dataAs<int32_t>();
  EXPECT_EQ(std::vector<int32_t>(copy, copy + 3),
            (std::vector<int32_t>{1, 2, 3}));
  // The elements are ANARI_INT32, so access as float is refused.
  EXPECT_THROW(array->dataAs<float>(), std::runtime_error);
}

TEST_F(ArrayTest, CapturedMemoryIsHandedToTheDeleterOnce)
{
  struct Deletions
  {
    int count{0};
    const void *memory{nullptr};
  } deletions;
  // Captures nothing, so that it converts to a plain function pointer; the counter comes in
  // through the user pointer instead.
  auto deleter = [](const void *userPtr, const void *memory) {
    auto *d = static_cast<Deletions *>(const_cast<void *>(userPtr));
    d->count++;
    d->memory = memory;
  };
  const int32_t values[2] = {1, 2};
  helium::Array1D *array = newArray1D(values, 2, deleter, &deletions);
  EXPECT_EQ(array->ownership(), helium::ArrayDataOwnership::CAPTURED);
  // Nothing else holds the array, so it dies here, and the deleter must run once, not for the
  // release and the destruction separately.
  array->refDec(helium::RefType::PUBLIC);
  EXPECT_EQ(deletions.count, 1);
  EXPECT_EQ(deletions.memory, values);
}

TEST_F(ArrayTest, ManagedMemoryStartsZeroedAndWarnsOnDoubleMap)
{
  helium::Array2DMemoryDescriptor md;
  md.elementType = ANARI_FLOAT32_VEC2;
  md.numItems1 = 3;
  md.numItems2 = 2;
  // No application memory is set in the descriptor, so the array allocates and owns its elements.
  auto *array = new helium::Array2D(&state, md);
  EXPECT_EQ(array->ownership(), helium::ArrayDataOwnership::MANAGED);
  EXPECT_EQ(array->size().x, 3u);
  EXPECT_EQ(array->size().y, 2u);
  EXPECT_EQ(array->totalSize(), 6u);
  auto *mem = static_cast<const float *>(array->map());
  EXPECT_TRUE(array->isMapped());
  // 3 * 2 elements of two floats each make 12 floats.
  EXPECT_EQ(std::vector<float>(mem, mem + 12), std::vector<float>(12, 0.f));
  array->map();
  // Mappings are not counted: the second map only warns, and one unmap below ends both.
  EXPECT_EQ(log.upTo(ANARI_SEVERITY_WARNING).size(), 1u);
  array->unmap();
  EXPECT_FALSE(array->isMapped());
  array->refDec(helium::RefType::PUBLIC);
}

TEST_F(ArrayTest, ObjectArraysHoldTheirHandlesNullsIncluded)
{
  bool destroyedA = false;
  bool destroyedB = false;
  JournalObject *a = newObject(ANARI_SURFACE, &destroyedA);
  JournalObject *b = newObject(ANARI_SURFACE, &destroyedB);
  helium::BaseObject *handles[3] = {a, nullptr, b};

  helium::Array1DMemoryDescriptor md;
  md.appMemory = handles;
  md.elementType = ANARI_SURFACE;
  md.numItems = 3;
  auto *array = new helium::ObjectArray(&state, md);
  EXPECT_EQ(array->size(), 3u);
  EXPECT_EQ(std::vector<helium::BaseObject *>(array->handlesBegin(),
                                              array->handlesEnd()),
            (std::vector<helium::BaseObject *>{a, nullptr, b}));
  // The array took its own references when it was built, so both surfaces outlive the public ones.
  a->refDec(helium::RefType::PUBLIC);
  b->refDec(helium::RefType::PUBLIC);
  EXPECT_FALSE(destroyedA || destroyedB);

  // New handles written while mapped replace the old ones at unmap.
  auto **mem = static_cast<helium::BaseObject **>(array->map());
  // Changes only the shared memory. The array still holds the first surface until unmap() reads
  // the handles again.
  mem[0] = nullptr;
  array->unmap();
  EXPECT_TRUE(destroyedA);
  EXPECT_FALSE(destroyedB);
  EXPECT_EQ(array->handlesBegin()[0], nullptr);

  array->refDec(helium::RefType::PUBLIC);
  EXPECT_TRUE(destroyedB);
}

TEST_F(ArrayTest, ReleasedObjectArrayKeepsItsHandlesWithoutTheMemory)
{
  bool destroyed = false;
  JournalObject *surface = newObject(ANARI_SURFACE, &destroyed);
  std::vector<helium::BaseObject *> handles{surface, nullptr};

  helium::Array1DMemoryDescriptor md;
  md.appMemory = handles.data();
  md.elementType = ANARI_SURFACE;
  md.numItems = handles.size();
  auto *array = new helium::ObjectArray(&state, md);
  helium::IntrusivePtr<helium::ObjectArray> held(array); // e.g. a parameter
  surface->refDec(helium::RefType::PUBLIC);

  // An object array makes no copy as a plain one does. It gives the memory back and relies on the
  // references it holds, so data() is null from here on while the handles stay readable.
  array->refDec(helium::RefType::PUBLIC); // anariRelease
  handles.assign({nullptr, nullptr});     // the application reuses its memory
  EXPECT_EQ(array->data(), nullptr);
  EXPECT_EQ(std::vector<helium::BaseObject *>(array->handlesBegin(),
                                              array->handlesEnd()),
            (std::vector<helium::BaseObject *>{surface, nullptr}));
  EXPECT_FALSE(destroyed);
  // Drops the last reference to the array, which in turn drops the last one to the surface.
  held = nullptr;
  EXPECT_TRUE(destroyed);
}

} // namespace
