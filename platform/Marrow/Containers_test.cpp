// Arrays, lists, trees, hash tables, primes and sorting, checked against the standard
// library's containers and algorithms on random operation sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <list>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/List.h"
#include "platform/Marrow/Map.h"
#include "platform/Marrow/Prime.h"
#include "platform/Marrow/Sort.h"
#include "platform/Marrow/Tree.h"
#include "platform/Marrow/UnicodeString.h"

using namespace Mrw;

namespace {

// A value that counts the live objects of its kind, so that leaks and double destruction
// show as a wrong count; its heap part makes the sanitizer see use after destruction.
struct Tracked {
    // Constructors add one and the destructor takes one off; assignment leaves the count alone,
    // because it neither makes nor ends an object.
    static int live;
    std::unique_ptr<int> v;
    Tracked() : v(std::make_unique<int>(0)) { ++live; }
    Tracked(int x) : v(std::make_unique<int>(x)) { ++live; }
    Tracked(const Tracked& o) : v(std::make_unique<int>(*o.v)) { ++live; }
    // The source loses its heap part but still counts as live until its own destructor runs, so a
    // container must destroy moved-from elements too.
    Tracked(Tracked&& o) noexcept : v(std::move(o.v)) { ++live; }
    Tracked& operator=(const Tracked& o) {
        // The new int is made from o before the old one is released, so assigning an object to
        // itself keeps its value.
        v = std::make_unique<int>(*o.v);
        return *this;
    }
    Tracked& operator=(Tracked&& o) noexcept {
        v = std::move(o.v);
        return *this;
    }
    ~Tracked() { --live; }
    // Reads through both pointers, so neither side may be a moved-from object.
    bool operator==(const Tracked& o) const { return *v == *o.v; }
};
int Tracked::live = 0;

// The two overloads let Values and the random test below treat arrays of int and of Tracked alike.
int ValueOf(int x) { return x; }
int ValueOf(const Tracked& x) { return *x.v; }

template <class Array>
std::vector<int> Values(const Array& a) {
    std::vector<int> out;
    for (const auto& x : a) out.push_back(ValueOf(x));
    return out;
}

// Random Add, InsertAt, RemoveAt, SetSize, copies and moves against std::vector.
template <class Array>
void RunArrayAgainstVector(unsigned seed) {
    // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 rng(seed);
    Array a;
    std::vector<int> ref;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(ref.size());
        // Three of the nine outcomes add at the end, while case 5 sets a size below 40. The array
        // therefore keeps growing and shrinking across its inline room.
        switch (rng() % 9) {
            case 0:
            case 1:
            case 2: {
                int v = static_cast<int>(rng() % 1000);
                // Add returns the index of the new element, which is the size before the call.
                ASSERT_EQ(a.Add(v), n);
                ref.push_back(v);
                break;
            }
            case 3: {
                // The modulus is n + 1 so that the position n, an insertion behind the last
                // element, is drawn too; an empty array gives 0.
                int at = static_cast<int>(rng() % (n + 1));
                int v = static_cast<int>(rng() % 1000);
                a.InsertAt(at, v);
                ref.insert(ref.begin() + at, v);
                break;
            }
            case 4:
                if (n > 0) {
                    int at = static_cast<int>(rng() % n);
                    // The count runs from 0 up to all that is left. With n = 5 and at = 3 it is 0,
                    // 1 or 2, so empty ranges are tried as well.
                    int count = static_cast<int>(rng() % (n - at + 1));
                    a.RemoveAt(at, count);
                    ref.erase(ref.begin() + at, ref.begin() + at + count);
                }
                break;
            case 5: {
                int size = static_cast<int>(rng() % 40);
                a.SetSize(size);
                // Elements gained by growing must be zero, both for int and for Tracked, whose
                // default constructor holds 0.
                ref.resize(static_cast<size_t>(size), 0);
                break;
            }
            case 6: {
                // Copy construction and copy assignment in turn; the copy is compared after the
                // assignment to show that being its source did not change it.
                Array copy(a);
                a = copy;
                ASSERT_EQ(Values(copy), ref);
                break;
            }
            case 7: {
                // The elements go to another array and come back by move assignment, so ref needs
                // no change; in between, the source must be empty.
                Array moved;
                moved.MoveTo(a);
                ASSERT_EQ(a.GetSize(), 0);
                a = std::move(moved);
                break;
            }
            case 8:
                if (n > 0) {
                    int at = static_cast<int>(rng() % n);
                    a.Add(a[at]);  // the value lives in the buffer that may be replaced
                    ref.push_back(ref[static_cast<size_t>(at)]);
                }
                break;
        }
        ASSERT_EQ(a.GetSize(), static_cast<int>(ref.size()));
        ASSERT_LE(a.GetSize(), a.GetCapacity());
        ASSERT_EQ(Values(a), ref) << "step " << step;
    }
}

}  // namespace

TEST(Array, RandomOperationsMatchVector) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        RunArrayAgainstVector<CArray<int>>(seed);
        RunArrayAgainstVector<CFastArray<int, 4>>(seed);
        RunArrayAgainstVector<CArray<Tracked>>(seed);
        RunArrayAgainstVector<CFastArray<Tracked, 10>>(seed);
        // The arrays are local to the calls above and are gone by now, so a count above 0 means a
        // leaked element and one below 0 a double destruction.
        EXPECT_EQ(Tracked::live, 0);
    }
}

TEST(Array, GrowthRuleAndInlineRoom) {
    // Each growth adds max(capacity / 2, inline room), or the shortfall when larger.
    CFastArray<int, 10> f;
    std::vector<int> capacities{f.GetCapacity()};
    // 46 elements are just enough to pass the capacity of 45. The steps are 10 + 10, 20 + 10, 30 +
    // 15 and 45 + 22 = 67, half of 45 being rounded down.
    for (int i = 0; i < 46; ++i) {
        f.Add(i);
        if (f.GetCapacity() != capacities.back()) capacities.push_back(f.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{10, 20, 30, 45, 67}));
    f.SetSize(0);  // drops the elements, keeps the block
    EXPECT_EQ(f.GetCapacity(), 67);
    EXPECT_FALSE(f.IsInline());
    f.FreeBuffer();
    EXPECT_TRUE(f.IsInline());
    EXPECT_EQ(f.GetCapacity(), 10);
    // The usual step would reach only 10 + 10 = 20, so the missing 490 elements decide the new
    // capacity.
    f.SetSize(500);  // a large shortfall is taken whole
    EXPECT_EQ(f.GetCapacity(), 500);
    EXPECT_EQ(f[499], 0);

    CArray<int> a;
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetBuffer(), nullptr);
    capacities = {0};
    // Without inline room the smallest step is 8: 0, 8, 16, 24, then 24 + 12 = 36 and 36 + 18 =
    // 54. The 37th element causes the last growth.
    for (int i = 0; i < 40; ++i) {
        a.Add(i);
        if (a.GetCapacity() != capacities.back()) capacities.push_back(a.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{0, 8, 16, 24, 36, 54}));

    // The first growth of an 8-entry inline array goes to 16.
    CFastArray<void*, 8> p;
    // Half the capacity would add 4, but the inline room of 8 is the larger step: 8 + 8 = 16.
    p.SetSize(9);
    EXPECT_EQ(p.GetCapacity(), 16);

    // Near the top of the int range growth stops at INT_MAX, and a block whose byte size
    // overflows is refused before anything is allocated.
    EXPECT_EQ(ArrayDetail::GrownCapacity(1500000000, 1500000001, 8), INT_MAX);
    // Half as much again does not fit in an int here, so the sum must be limited rather than wrap
    // to a negative capacity.
    EXPECT_EQ(ArrayDetail::GrownCapacity(INT_MAX - 1, INT_MAX, 8), INT_MAX);
    EXPECT_THROW(ArrayDetail::AllocateBlock(INT_MAX, SIZE_MAX / 2), CMemoryException);
    EXPECT_THROW(ArrayDetail::AllocateBlock(-1, 4), CMemoryException);
}

TEST(Array, MoveToTakesHeapBlockAndCopiesInlineElements) {
    CFastArray<int, 10> heap;
    for (int i = 0; i < 15; ++i) heap.Add(i);
    // Fifteen elements do not fit in the ten inline places, so this is a heap block. Finding the
    // same address in target later shows that the block changed hands and no element was copied.
    const int* block = heap.GetBuffer();
    CFastArray<int, 10> target;
    // This element must vanish: MoveTo replaces the contents and does not append to them.
    target.Add(99);
    target.MoveTo(heap);
    EXPECT_EQ(target.GetBuffer(), block);
    EXPECT_EQ(target.GetSize(), 15);
    EXPECT_EQ(heap.GetSize(), 0);
    EXPECT_EQ(heap.GetCapacity(), 10);
    EXPECT_TRUE(heap.IsInline());

    CFastArray<int, 10> small;
    small.Add(7);
    small.Add(8);
    target.MoveTo(small);  // into target's current (heap) buffer
    EXPECT_EQ(target.GetBuffer(), block);
    EXPECT_EQ(Values(target), (std::vector<int>{7, 8}));
    EXPECT_EQ(small.GetSize(), 0);
    EXPECT_EQ(small.GetCapacity(), 10);

    // Moving an array into itself must not empty it, as clearing the source after the transfer
    // would.
    target.MoveTo(target);
    EXPECT_EQ(target.GetSize(), 2);

    // A plain array receiving inline elements makes its own block.
    CArray<int> plain;
    plain.MoveTo(target);
    EXPECT_EQ(Values(plain), (std::vector<int>{7, 8}));
}

TEST(Array, BadIndexesAreInternalErrors) {
    CFastArray<int, 4> a;
    a.SetSize(3);
    const CFastArray<int, 4>& c = a;
    EXPECT_THROW(a[3], CInternalError);
    EXPECT_THROW(a[-1], CInternalError);
    EXPECT_THROW(c[3], CInternalError);
    // With three elements, 3 is the last position that InsertAt accepts, since it means the end; 4
    // would leave a gap.
    EXPECT_THROW(a.InsertAt(4, 1), CInternalError);
    EXPECT_THROW(a.InsertAt(-1, 1), CInternalError);
    // The start is valid, but 2 + 2 = 4 runs past the size of 3.
    EXPECT_THROW(a.RemoveAt(2, 2), CInternalError);
    EXPECT_THROW(a.RemoveAt(-1, 1), CInternalError);
    EXPECT_THROW(a.RemoveAt(0, -1), CInternalError);
    EXPECT_THROW(a.SetSize(-1), CInternalError);
    // The refused calls must leave the array as it was, which shows that arguments are checked
    // before anything changes.
    EXPECT_EQ(a.GetSize(), 3);
    a.RemoveAt(3, 0);  // an empty range at the end is fine
    EXPECT_THROW(CArray<int>()[0], CInternalError);
}

TEST(Array, FindAndPointerArrayDoNotOwn) {
    int x = 1, y = 2;
    {
        CPointerArray<int> p;
        p.Add(&x);
        p.InsertAt(0, &y);
        EXPECT_EQ(p.Find(&x), 1);
        // The second argument is the index to start from. The address of y stands at 0, so a
        // search from 1 misses it.
        EXPECT_EQ(p.Find(&y, 1), -1);
        EXPECT_EQ(p.Find(nullptr), -1);
    }
    EXPECT_EQ(x + y, 3);  // deleting them would be a bad free that the sanitizer build reports

    CArray<CUnicodeString> s;
    s.Add(u"a"_us);
    s.Add(u"b"_us);
    // The string searched for is a separate object, so it is found by its text and not by its
    // address.
    EXPECT_EQ(s.Find(u"b"_us), 1);
}

TEST(Prime, UpperPrimeMatchesTrialDivision) {
    // The arithmetic is in long long so that d * d cannot overflow for n near INT_MAX.
    auto isPrime = [](long long n) {
        if (n < 2) return false;
        for (long long d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return true;
    };
    auto naive = [&](long long n) {
        long long p = n < 2 ? 2 : n;
        while (!isPrime(p)) ++p;
        return p;
    };
    // Covers negative numbers, 0 and 1 as well; for these the answer is 2, the smallest prime.
    for (int n = -3; n <= 20000; ++n) ASSERT_EQ(UpperPrimeNumber(n), naive(n)) << n;
    for (int n : {46340, 46341, 46349, 1000000, 16777216, 1073741789, 2147483000})
        for (int k = 0; k < 60; ++k) ASSERT_EQ(UpperPrimeNumber(n + k), naive(n + k)) << n + k;
    EXPECT_EQ(UpperPrimeNumber(INT_MIN), 2);
    EXPECT_EQ(UpperPrimeNumber(30), 31);
    EXPECT_EQ(UpperPrimeNumber(12288), 12289);
    EXPECT_EQ(UpperPrimeNumber(2147483630), 2147483647);
    // INT_MAX, 2147483647, is itself a prime, so an answer that fits in an int exists for every
    // int argument.
    EXPECT_EQ(UpperPrimeNumber(INT_MAX), INT_MAX);
}

TEST(Sort, OrdersLikeStdSortAndMovesNothingOut) {
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 8, 9, 10, 17, 100, 1000, 5000}) {
        // A range of 2 gives long runs of equal keys, a range of 1000000 hardly any.
        for (int range : {2, 10, 1000000}) {
            std::vector<std::pair<int, int>> v;  // key and original place
            for (int i = 0; i < n; ++i) v.push_back({static_cast<int>(rng() % range), i});
            auto ref = v;
            // Subtraction is a valid comparison here because the keys lie between 0 and 999999, so
            // the difference cannot overflow. The original place is left out, which makes items
            // with equal keys compare as equal.
            Sort(v.data(), n, [](const auto& a, const auto& b) { return a.first - b.first; });
            std::sort(ref.begin(), ref.end());
            // Same keys in order, and every original item exactly once.
            for (int i = 0; i < n; ++i) ASSERT_EQ(v[i].first, ref[i].first);
            // Sort may leave equal keys in any order, so both sides are put into full pair order
            // before they are compared. A lost or doubled item would then still show through its
            // original place.
            std::sort(v.begin(), v.end());
            ASSERT_EQ(v, ref);
        }
    }
    // Already sorted, reversed and constant input.
    std::vector<int> up(3000), down(3000), same(3000, 5);
    for (int i = 0; i < 3000; ++i) up[i] = i, down[i] = 3000 - i;
    // Returns an ordering object instead of an int, so this also checks that Sort accepts the
    // result of a three-way comparison.
    auto cmp = [](int a, int b) { return a <=> b; };
    for (auto* v : {&up, &down, &same}) {
        Sort(v->data(), 3000, cmp);
        EXPECT_TRUE(std::is_sorted(v->begin(), v->end()));
    }
    // Arrays sort through GetBuffer and GetSize.
    CFastArray<CUnicodeString, 4> words;
    for (const char16_t* w : {u"pear", u"apple", u"fig", u"plum", u"date"}) words.Add(w);
    Sort(words, [](const CUnicodeString& a, const CUnicodeString& b) { return a <=> b; });
    EXPECT_EQ(words[0], u"apple"_us);
    EXPECT_EQ(words[4], u"plum"_us);
    // A null pointer is refused together with a positive count, and a negative count even with a
    // good pointer.
    EXPECT_THROW(Sort(static_cast<int*>(nullptr), 3, cmp), CInternalError);
    EXPECT_THROW(Sort(up.data(), -1, cmp), CInternalError);
}

TEST(Sort, InconsistentComparisonStaysInRange) {
    // Random answers: the sanitizer build catches any read outside the items.
    std::mt19937 rng(3);
    std::vector<int> v(2000);
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 2000; ++i) v[i] = i;
        // Yields -1, 0 or 1 whatever the arguments are, so the same two items may compare
        // differently each time.
        Sort(v.data(), 2000, [&](int, int) { return static_cast<int>(rng() % 3) - 1; });
        // The order left by Sort means nothing here. Sorting again shows whether each of 0 to 1999
        // is still present exactly once.
        std::sort(v.begin(), v.end());
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(v[i], i);
    }
}

namespace {

// The live count shows whether the list deletes its elements, and the value identifies each of
// them in the comparisons.
struct Item : CListNode<Item> {
    static int live;
    explicit Item(int v) : value(v) { ++live; }
    ~Item() override { --live; }
    int value;
};
int Item::live = 0;

std::vector<int> Forward(const CList<Item>& list) {
    std::vector<int> out;
    for (Item* i : list) out.push_back(i->value);
    return out;
}
// Follows the previous links from the tail, so a wrong back link shows even when the forward walk
// is right.
std::vector<int> Backward(const CList<Item>& list) {
    std::vector<int> out;
    for (Item* i = list.GetTail(); i != nullptr; i = i->GetPrev()) out.push_back(i->value);
    return out;
}

}  // namespace

TEST(List, RandomOperationsMatchStdList) {
    std::mt19937 rng(11);
    {
        CList<Item> list;
        std::list<int> ref;
        std::vector<Item*> nodes;  // in list order, to pick positions
        // Each new element takes the next number, so values never repeat and a misplaced element
        // cannot pass for another.
        int next = 0;
        // Must not be called while nodes is empty, as the modulus would be 0; each caller tests
        // for that first.
        auto pick = [&] { return static_cast<int>(rng() % nodes.size()); };
        for (int step = 0; step < 4000; ++step) {
            switch (rng() % 7) {
                case 0:
                    list.AddHead(new Item(next));
                    ref.push_front(next++);
                    break;
                case 1:
                    list.AddTail(new Item(next));
                    ref.push_back(next++);
                    break;
                case 2:
                case 3:
                    if (!nodes.empty()) {
                        int at = pick();
                        bool before = step % 2 == 0;
                        // Taken before the insertion; a std::list iterator stays valid when
                        // elements are added around it.
                        auto it = std::next(ref.begin(), at);
                        if (before) {
                            list.InsertBefore(nodes[at], new Item(next));
                            ref.insert(it, next++);
                        } else {
                            list.InsertAfter(nodes[at], new Item(next));
                            ref.insert(std::next(it), next++);
                        }
                    }
                    break;
                case 4:
                    if (!nodes.empty()) {
                        int at = pick();
                        // Remove hands the element back to the caller, who then owns it and has to
                        // delete it.
                        delete list.Remove(nodes[at]);
                        ref.erase(std::next(ref.begin(), at));
                    }
                    break;
                case 5:
                    if (!nodes.empty()) {
                        int at = pick();
                        delete nodes[at];  // a deleted element leaves its list
                        ref.erase(std::next(ref.begin(), at));
                    }
                    break;
                case 6:
                    if (!nodes.empty()) {  // move an element to the front
                        int at = pick();
                        // Remove runs first, as the argument, and unlinks the element; AddHead
                        // refuses one that is still linked.
                        list.AddHead(list.Remove(nodes[at]));
                        auto it = std::next(ref.begin(), at);
                        ref.splice(ref.begin(), ref, it);
                    }
                    break;
            }
            // Rebuilt after each step, because the step may have deleted an element or changed the
            // order, and pick relies on both.
            nodes.clear();
            for (Item* i : list) nodes.push_back(i);
            std::vector<int> fwd(ref.begin(), ref.end());
            ASSERT_EQ(Forward(list), fwd);
            std::reverse(fwd.begin(), fwd.end());
            ASSERT_EQ(Backward(list), fwd);
            ASSERT_EQ(list.GetCount(), static_cast<int>(ref.size()));
            // Every live element must be in the list, so an element that was removed but not
            // deleted shows at the step where it happened.
            ASSERT_EQ(Item::live, list.GetCount());
        }
    }
    EXPECT_EQ(Item::live, 0);  // the list deleted what it held
}

TEST(List, MisuseIsInternalError) {
    CList<Item> a, b;
    Item* x = new Item(1);
    a.AddTail(x);
    // These two live on the stack, so no list may end up holding them: a list deletes its elements
    // when it is destroyed.
    Item stray(2), third(3);
    EXPECT_THROW(b.Remove(x), CInternalError);       // in another list
    EXPECT_THROW(a.Remove(&stray), CInternalError);  // in no list
    EXPECT_THROW(b.AddTail(x), CInternalError);      // already linked
    EXPECT_THROW(a.AddHead(x), CInternalError);
    EXPECT_THROW(a.InsertAfter(&stray, &third), CInternalError);
    EXPECT_THROW(a.InsertBefore(x, x), CInternalError);
    EXPECT_THROW(a.AddTail(nullptr), CInternalError);
    // None of the refused calls may have changed a list or linked an element halfway.
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(x->GetList(), &a);
    EXPECT_FALSE(third.IsInList());
}

TEST(List, DeleteDuringWalkSpliceAndSort) {
    CList<Item> list;
    // Two elements hold 3, with another between them, so the walk has to survive two separate
    // deletions.
    for (int v : {5, 3, 8, 3, 1, 9, 2}) list.AddTail(new Item(v));
    for (Item* i : list)  // the walk survives deleting the element it stands on
        if (i->value == 3) delete i;
    EXPECT_EQ(Forward(list), (std::vector<int>{5, 8, 1, 9, 2}));

    CList<Item> other;
    other.AddTail(new Item(7));
    other.AddTail(new Item(4));
    // Moves the nodes themselves: other is left empty, and each moved node must name list as its
    // owner, or later calls on it would be refused.
    list.AddTailList(other);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(list.GetTail()->GetList(), &list);
    EXPECT_EQ(list.GetCount(), 7);

    list.Sort([](const Item& a, const Item& b) { return a.value - b.value; });
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 4, 5, 7, 8, 9}));
    EXPECT_EQ(Backward(list), (std::vector<int>{9, 8, 7, 5, 4, 2, 1}));

    // Null positions add at the ends.
    list.InsertAfter(nullptr, new Item(0));
    // With a null position, "after" means the front and "before" means the back, so 0 becomes the
    // head and 10 the tail.
    list.InsertBefore(nullptr, new Item(10));
    EXPECT_EQ(list.GetHead()->value, 0);
    EXPECT_EQ(list.GetTail()->value, 10);
    list.DeleteAll();
    EXPECT_EQ(Item::live, 0);
    EXPECT_EQ(list.GetHead(), nullptr);
}

namespace {

struct Node : CTree<Node> {
    static int live;
    explicit Node(int v) : value(v) { ++live; }
    ~Node() override { --live; }
    int value;
};
int Node::live = 0;

// The root is not a Node, so Node::live counts only the nodes below it.
struct Root : CTree<Node> {};

// The same shape as plain data, walked by recursion for the expected order.
struct Shape {
    int value;
    std::vector<Shape> children;
};

// Writes a node before its children, and the children from first to last. The starting node comes
// first in the output, which the callers allow for.
void Expected(const Shape& s, std::vector<int>& out) {
    out.push_back(s.value);
    for (const Shape& c : s.children) Expected(c, out);
}

// Asks each node for the next one within root until there is none. The cast to Node holds because
// the walk never yields the root, the one object in the tree that is not a Node.
std::vector<int> Walk(const CTreeBase& root) {
    std::vector<int> out;
    for (const CTreeBase* n = root.GetNextInSubtree(&root); n != nullptr;
         n = n->GetNextInSubtree(&root))
        out.push_back(static_cast<const Node*>(n)->value);
    return out;
}

}  // namespace

TEST(Tree, DepthFirstOrderMatchesRecursion) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        Root root;
        Shape shape{-1, {}};
        // Grow random trees: each new node goes under a random existing one.
        std::vector<std::pair<CTreeBase*, std::vector<int>>> places{{&root, {}}};
        for (int v = 0; v < 60; ++v) {
            // The pair is copied, not referenced: path is extended below for the new node, and
            // push_back may move the entries of places.
            auto [parent, path] = places[rng() % places.size()];
            Shape* s = &shape;
            // A place is kept as child indexes because pointers into Shape would dangle when a
            // children vector grows. The path {2, 0} means the first child of the root's third
            // child.
            for (int i : path) s = &s->children[static_cast<size_t>(i)];
            Node* n = new Node(v);
            static_cast<CTree<Node>*>(parent)->AddChild(n);
            // The size before the push is the new child's index. Under a parent at {2} with three
            // children, the new node gets the path {2, 3}.
            path.push_back(static_cast<int>(s->children.size()));
            s->children.push_back({v, {}});
            places.push_back({n, path});
        }
        std::vector<int> expected;
        Expected(shape, expected);
        expected.erase(expected.begin());  // the root itself is not visited
        ASSERT_EQ(Walk(root), expected);
        // A subtree walk stops at the end of that subtree.
        Node* first = root.GetFirstChild();
        // The subtree walk leaves out the node it starts from, while Expected includes it, so its
        // value is put in by hand. The root has a first child because node 0 can only go under the
        // root.
        std::vector<int> sub{first->value};
        for (Node* n = first->GetNextInSubtree(first); n != nullptr; n = n->GetNextInSubtree(first))
            sub.push_back(n->value);
        std::vector<int> subExpected;
        Expected(shape.children[0], subExpected);
        ASSERT_EQ(sub, subExpected);
        // Exactly this round's 60 nodes are alive, so the trees of earlier rounds were deleted
        // with their roots.
        ASSERT_EQ(Node::live, 60);
    }
    EXPECT_EQ(Node::live, 0);
}

TEST(Tree, ChildOperationsAndOwnership) {
    Root root;
    Node* a = new Node(1);
    Node* b = new Node(2);
    root.AddChild(a);
    // The children go from 1 to 2, 1, then 2, 3, 1 after the insertion behind b, and a null
    // position for "before" puts 4 at the end.
    root.AddChildHead(b);
    root.InsertChildAfter(b, new Node(3));
    root.InsertChildBefore(nullptr, new Node(4));
    std::vector<int> order;
    for (Node* n : root) order.push_back(n->value);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(b->GetNextSibling()->value, 3);
    EXPECT_EQ(b->GetPrevSibling(), nullptr);

    a->AddChild(new Node(10));
    a->AddChild(new Node(11));
    b->AddChild(new Node(20));
    b->AddChildrenOf(*a);  // appended behind b's own children, parents updated
    EXPECT_FALSE(a->HasChildren());
    EXPECT_EQ(b->GetChildCount(), 3);
    EXPECT_EQ(b->GetLastChild()->value, 11);
    EXPECT_EQ(b->GetLastChild()->GetParent(), b);

    // Subtracting the other way round sorts in descending order.
    root.SortChildren([](const Node& x, const Node& y) { return y.value - x.value; });
    order.clear();
    for (Node* n : root) order.push_back(n->value);
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 1}));

    // Four nodes stand under the root, and 10, 11 and 20 now stand under b. Deleting b takes 1 + 3
    // of them, which leaves 3.
    EXPECT_EQ(Node::live, 7);
    delete root.RemoveChild(b);  // b goes with its three children
    EXPECT_EQ(Node::live, 3);
    // Its children went to b earlier, so only this node goes; the nodes 4 and 3 remain under the
    // root.
    delete a;  // unlinks itself from root
    EXPECT_EQ(root.GetChildCount(), 2);

    Node* c = root.GetFirstChild();
    Node stray(0);
    EXPECT_THROW(root.RemoveChild(&stray), CInternalError);
    EXPECT_THROW(c->AddChild(c), CInternalError);        // itself
    EXPECT_THROW(root.AddChild(c), CInternalError);      // already a child
    // Owned by c once it is added, so it is deleted with the tree.
    Node* d = new Node(5);
    c->AddChild(d);
    EXPECT_THROW(d->AddChildrenOf(*c), CInternalError);  // would make a cycle
}

TEST(Tree, DeepTreeIsDeletedWithoutRecursion) {
    {
        Root root;
        // Typed as the common base so that it can start at the root and then step from node to
        // node.
        CTree<Node>* tip = &root;
        // Makes a single chain 200000 levels deep. A destructor that called itself once for each
        // level would need as many nested calls.
        for (int i = 0; i < 200000; ++i) {
            Node* n = new Node(i);
            tip->AddChild(n);
            tip = n;
        }
        EXPECT_EQ(Node::live, 200000);
    }
    EXPECT_EQ(Node::live, 0);
}

TEST(Map, RandomOperationsMatchUnorderedMap) {
    std::mt19937 rng(13);
    CMap<int, int> map;
    std::unordered_map<int, int> ref;
    // A new map has no buckets; the first SetAt makes the table.
    EXPECT_EQ(map.GetTableSize(), 0);
    for (int step = 0; step < 20000; ++step) {
        // Keys run from -1500 to 1499. With 20000 steps over so few keys, overwriting, removing
        // and finding existing entries all happen often, and negative keys are hashed too.
        int key = static_cast<int>(rng() % 3000) - 1500;
        switch (rng() % 4) {
            case 0:
            case 1: {
                int value = static_cast<int>(rng());
                EXPECT_EQ(map.SetAt(key, value), value);
                ref[key] = value;
                break;
            }
            case 2:
                // RemoveKey tells whether the key was there, which erase reports as a count of 0
                // or 1.
                ASSERT_EQ(map.RemoveKey(key), ref.erase(key) == 1);
                break;
            case 3: {
                const int* found = map.Lookup(key);
                auto it = ref.find(key);
                ASSERT_EQ(found != nullptr, it != ref.end());
                if (found) {
                    ASSERT_EQ(*found, it->second);
                }
                break;
            }
        }
        ASSERT_EQ(map.GetCount(), static_cast<int>(ref.size()));
        ASSERT_LE(map.GetCount(), map.GetTableSize());
    }
    std::unordered_map<int, int> seen;
    // emplace reports false for a key already seen, which catches an entry visited twice; the
    // comparison below catches one left out.
    for (auto& e : map) EXPECT_TRUE(seen.emplace(e.Key, e.Value).second);
    EXPECT_EQ(seen, ref);
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.Lookup(0), nullptr);
}

TEST(Map, TableSizesComeFromPrimes) {
    CMap<int, int> map;
    map.SetAt(1, 1);
    EXPECT_EQ(map.GetTableSize(), 31);
    for (int i = 2; i <= 31; ++i) map.SetAt(i, i);
    EXPECT_EQ(map.GetTableSize(), 31);
    // 31 entries still fit 31 buckets. The next one doubles the size to 62 and takes the next
    // prime, 67.
    map.SetAt(32, 32);  // entries would outnumber buckets
    EXPECT_EQ(map.GetTableSize(), UpperPrimeNumber(62));
    // The size given is a hint that is raised to a prime, here from 100 to 101.
    CMap<int, int> hinted(100);
    hinted.SetAt(5, 5);
    EXPECT_EQ(hinted.GetTableSize(), 101);
    // Integer keys are their own hash: keys equal modulo the table share a bucket and
    // still stay apart.
    for (int k : {0, 31, 62, -31}) hinted.SetAt(k * 101, k);
    for (int k : {0, 31, 62, -31}) EXPECT_EQ(*hinted.Lookup(k * 101), k);
    EXPECT_EQ(HashKey(-1), 0xFFFFFFFFu);
}

TEST(Map, StringKeysAndStableValueAddresses) {
    CMap<CUnicodeString, int> map;
    std::unordered_map<std::u16string, int> ref;
    std::vector<const int*> addresses;
    for (int i = 0; i < 500; ++i) {
        // 7919 and 1000 have no common factor, so the 500 keys are all different: k0, k919, k838
        // and so on.
        CUnicodeString key = CUnicodeString::FromAscii("k" + std::to_string(i * 7919 % 1000));
        // SetAt returns a reference to the stored value, and its address is kept to be compared
        // with a lookup after the table has grown.
        addresses.push_back(&map.SetAt(key, i));
        ref[std::u16string(key.View())] = i;
    }
    for (auto& [k, v] : ref) {
        int value = -1;
        ASSERT_TRUE(map.Lookup(CUnicodeString(k), value));
        EXPECT_EQ(value, v);
    }
    EXPECT_EQ(map.GetCount(), static_cast<int>(ref.size()));
    // Growth moved no value.
    EXPECT_EQ(map.Lookup(u"k0"_us), addresses[0]);
    int dummy;
    // Only the return value is checked, because dummy is never given a value here.
    EXPECT_FALSE(map.Lookup(u"missing"_us, dummy));
}

TEST(HashSet, KeepsOneSharedCopyOfEachKey) {
    std::mt19937 rng(17);
    CHashSet<CUnicodeString> set;
    std::unordered_set<std::u16string> ref;
    for (int i = 0; i < 3000; ++i) {
        CUnicodeString key = CUnicodeString::FromAscii(std::to_string(rng() % 700));
        // Every fifth step removes instead of adding. With just 700 possible keys, the key is
        // sometimes present and sometimes not, and Remove must tell which.
        if (i % 5 == 4) {
            EXPECT_EQ(set.Remove(key), ref.erase(std::u16string(key.View())) == 1);
            continue;
        }
        const CUnicodeString& stored = set.Add(key);
        // Builds a separate string with the same text. The set must answer with the copy it
        // already holds, which the equal addresses show.
        EXPECT_EQ(&set.Add(CUnicodeString(key.View())), &stored);
        EXPECT_EQ(set.Lookup(key), &stored);
        ref.insert(std::u16string(key.View()));
    }
    std::unordered_set<std::u16string> seen;
    // The insertion fails for a key already met, so a key stored twice shows here and a missing
    // one in the comparison below.
    for (const CUnicodeString& k : set) EXPECT_TRUE(seen.insert(std::u16string(k.View())).second);
    EXPECT_EQ(seen, ref);
    EXPECT_FALSE(set.Contains(u"x"_us));
}
