"""A plain model of the dialogue: the transcript an input must give, written
straight from the program's rules with no regard for speed.

transcript(data) returns (chunks, status): the bytes the program writes, cut
at every point where it must flush, and its exit status; transcript_of(data)
the bytes alone, in one piece. The model has all
the memory it wants, so it never takes the path of a table that cannot be made.
steps(M, words) is the walk alone: where each word goes in a table of M slots;
probe_slot(), walk() and walk_order() the probe rule it walks by.
The texts and rules here are written out apart from the program's own, so
that each holds the other to them: the test scripts take them from here.
"""
import collections
import math
import struct

WHITE_SPACE = b" \t\n\v\f\r"
COLLISION_LIMIT = 1000
PROBE_STEP = 5

# The program's texts, each with the line break it ends with, if any.
BANNER = b"Hash Table - Random Probing (Drovix Start)\n"
SIZE_PROMPT = b"Enter an INTEGER SIZE for your hash table (ex M=10): "
NO_SIZE = b"No table size given.\n"
BAD_SIZE = b"The table size must be a whole number from 1 to 2147483647.\n"
KEY_PROMPT = b"\nEnter a key word to insert: "
INPUT_ENDED = b"\n"  # after the key prompt, when the input ends there
START_PROBING = b".... start probing \n"
SEPARATOR = b", "  # after every slot's word in the listing, free or not


def size_accepted(M):
    return b"Your hash function will create values from zero to %d\n" % (M - 1)


def no_memory(M):
    """The line for a table the program cannot make; the model never meets it."""
    return b"Not enough memory for a table of size %d.\n" % M


def hashed(slot):
    return b"Your key word hashed to %d\n" % slot


STORING = b"storing "  # the word, then where
COLLIDES_WITH = b" collides with "  # between the word and the one at home
LOAD_FACTOR = b"Table load factor = "  # the figure, then the line break
ABORT_END = b" not saved ***\n"  # the abort's text after the word


def stored(word, slot):
    return STORING + word + b" at location %d\n" % slot


def collision(word, held):
    return b"COLLISION - " + word + COLLIDES_WITH + held + b"\n"


def probing(collisions):
    return b"*** LINEAR probing after collision %d...\n" % collisions


def probe_location(slot):
    return b"Possible probe location = %d\n" % slot


def probe_stored(word, slot):
    return b"Probe Succeeded: " + stored(word, slot)


def listing(keys):
    return b"".join(key + SEPARATOR for key in keys) + b"\n"


def load_factor(figure):
    """figure: the load factor as the program prints it, in bytes."""
    return LOAD_FACTOR + figure + b"\n"


def abort(word):
    return b"\n*** Abort infinite loop in hash table after 1000 collisions.  \nKey " + word + ABORT_END


# What the program may write on standard error, each one line.
OUT_OF_MEMORY = b"hashprobe: out of memory\n"
READ_ERROR = b"hashprobe: read error: "
WRITE_ERROR = b"hashprobe: write error: "




def fold(word):
    total = 0
    for i, byte in enumerate(word):
        signed = byte - 256 if byte >= 0x80 else byte
        total = (total + ((signed & 0xFFFFFFFF) << (8 * (i % 4)))) & 0xFFFFFFFF
    return total


def my_hash(word, n):
    return fold(word) % n


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Output:
    def __init__(self):
        self.chunks = []
        self.pending = b""

    def put(self, data):
        self.pending += data

    def flush(self):
        if self.pending:
            self.chunks.append(self.pending)
            self.pending = b""

    def line(self, text):
        """A text that ends with a line break, which flushes."""
        self.put(text)
        self.flush()


class Input:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def skip_white_space(self):
        while self.pos < len(self.data) and self.data[self.pos] in WHITE_SPACE:
            self.pos += 1
        return self.pos < len(self.data)

    def take(self, allowed):
        start = self.pos
        while self.pos < len(self.data) and allowed(self.data[self.pos]):
            self.pos += 1
        return self.data[start:self.pos]

    def discard_line(self):
        end = self.data.find(b"\n", self.pos)
        self.pos = len(self.data) if end < 0 else end + 1


def read_size(inp):
    """The table size as formatted extraction reads it, or None."""
    sign = b""
    if inp.data[inp.pos] in b"+-":
        sign = inp.data[inp.pos:inp.pos + 1]
        inp.pos += 1
    digits = inp.take(lambda b: 0x30 <= b <= 0x39)
    if not digits:
        return None
    value = int(sign + digits)
    return value if -2**31 <= value < 2**31 else None


def probe_slot(home, collisions, M):
    """The slot a walk from home in a table of M slots writes as its probe
    location after that many collisions (the home slot itself after none)."""
    return (home + collisions * PROBE_STEP % M) % M


def walk(home, M, count):
    """The first count slots of the walk from home in a table of M slots, the
    home slot first."""
    return [probe_slot(home, collisions, M) for collisions in range(count)]


def walk_order(M):
    """The slots of a table of M slots in the order walks visit them: the
    gcd(M, PROBE_STEP) chains, each the walk from its first slot round to it
    again, a walk never leaving its home slot's chain."""
    chains = math.gcd(M, PROBE_STEP)
    return [walk(chain, M, M // chains) for chain in range(chains)]


# One insertion: the word, its home slot, the word that was there (b"" when
# it was free), the probe locations its walk wrote, and the slot it went
# into, or None when the walk met the collision limit.
Step = collections.namedtuple("Step", "word home held probes slot")


def steps(M, words, keys=None):
    """The insertions of words into a table of M slots, in order, as Steps;
    they end after an abort. keys is the table, updated as the words go in:
    M free slots unless given (a collections.defaultdict(bytes) serves for a
    table too large for a list)."""
    keys = [b""] * M if keys is None else keys
    for word in words:
        home = my_hash(word, M)
        held, slot, probes = keys[home], home, []
        while keys[slot] not in (b"", word):
            slot = probe_slot(home, len(probes) + 1, M)
            probes.append(slot)
            # The limit is met before the location just written is looked at.
            if len(probes) + 1 == COLLISION_LIMIT:
                yield Step(word, home, held, probes, None)
                return
        keys[slot] = word
        yield Step(word, home, held, probes, slot)


def transcript(data):
    out, inp = Output(), Input(data)
    out.put(BANNER)
    while True:
        out.put(SIZE_PROMPT)
        out.flush()
        if not inp.skip_white_space():
            out.put(b"\n")
            out.line(NO_SIZE)
            return out.chunks, 2
        M = read_size(inp)
        if M is not None and M >= 1:
            out.line(size_accepted(M))
            break
        out.line(BAD_SIZE)
        inp.discard_line()

    keys = [b""] * M

    def words():
        while True:
            out.put(KEY_PROMPT)
            out.flush()
            if not inp.skip_white_space():
                out.line(INPUT_ENDED)
                return
            yield inp.take(lambda b: b not in WHITE_SPACE)

    buckets_used = 0.0
    for step in steps(M, words(), keys):
        out.line(hashed(step.home))
        if step.held == b"":
            out.line(stored(step.word, step.home))
        else:
            out.line(collision(step.word, step.held))
            out.line(START_PROBING)
            for collisions, slot in enumerate(step.probes, 1):
                out.line(probing(collisions))
                out.line(probe_location(slot))
            if step.slot is None:
                out.line(abort(step.word))
                return out.chunks, 1
            out.line(probe_stored(step.word, step.slot))
        buckets_used = float32(buckets_used + 1.0)
        out.line(listing(keys))
        out.line(load_factor(b"%g" % float32(buckets_used / float32(M))))
    return out.chunks, 0


def transcript_of(data):
    """The bytes the program writes for data, in one piece."""
    chunks, _ = transcript(data)
    return b"".join(chunks)


def words_with_slots(slots, M):
    """Short distinct words, one with each of the given home slots."""
    found, wanted = {}, set(slots)
    alphabet = range(0x61, 0x7B)
    for a in alphabet:
        for b in alphabet:
            for c in alphabet:
                word = bytes((a, b, c))
                slot = my_hash(word, M)
                if slot in wanted and slot not in found:
                    found[slot] = word
                    if len(found) == len(wanted):
                        return [found[s] for s in slots]
    raise ValueError("no word for some slot")


def stores_transcript(M, words):
    """The transcript of words that all land in free home slots of M slots,
    ending at the next prompt, written without a listing slot by slot, so
    that it serves for tables of any size."""
    out = [BANNER, SIZE_PROMPT, size_accepted(M)]
    taken = {}
    for count, word in enumerate(words, 1):
        home = my_hash(word, M)
        assert home not in taken, "the home slot of %r is taken" % word
        taken[home] = word
        pieces, previous = [], 0
        for slot in sorted(taken):
            pieces += [SEPARATOR * (slot - previous), taken[slot], SEPARATOR]
            previous = slot + 1
        pieces.append(SEPARATOR * (M - previous))
        out += [KEY_PROMPT, hashed(home), stored(word, home), b"".join(pieces) + b"\n",
                load_factor(b"%g" % float32(count / float32(M)))]
    out += [KEY_PROMPT, INPUT_ENDED]
    return b"".join(out)
