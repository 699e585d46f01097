"""Transcripts written by tests/dialogue_model.py, for the tests that run
under node: reads a JSON list of requests on standard input and writes a JSON
list of the transcripts, each in base64, in the same order.

  {"input": B64}               the transcript of that input
  {"stores": [M, [B64, ...]]}  words that all land in free home slots of M
                               slots (dialogue_model.stores_transcript)
  {"noMemory": M, "input": B64}
                               a table of M slots that cannot be made, then
                               the transcript of that input from its size
                               prompt on
  {"steps": [M, [B64, ...]]}   no transcript but the walk: each step as
                               [word, home, probes, stored] (the word as the
                               page carries it, a byte that is not UTF-8 as
                               U+DC80 + the byte; stored false for the abort)
"""
import base64
import collections
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dialogue_model  # noqa: E402


def answer(request):
    decode = base64.b64decode
    if "stores" in request:
        M, words = request["stores"]
        made = dialogue_model.stores_transcript(M, [decode(word) for word in words])
    elif "steps" in request:
        M, words = request["steps"]
        keys = [b""] * M if M <= 1 << 20 else collections.defaultdict(bytes)
        return [[step.word.decode("utf-8", "surrogateescape"), step.home, len(step.probes), step.slot is not None]
                for step in dialogue_model.steps(M, [decode(word) for word in words], keys)]
    elif "noMemory" in request:
        M = request["noMemory"]
        rest = dialogue_model.transcript_of(decode(request["input"]))
        assert rest.startswith(dialogue_model.BANNER)
        made = (dialogue_model.BANNER + dialogue_model.SIZE_PROMPT + dialogue_model.size_accepted(M) +
                dialogue_model.no_memory(M) + rest[len(dialogue_model.BANNER):])
    else:
        made = dialogue_model.transcript_of(decode(request["input"]))
    return base64.b64encode(made).decode()


def main():
    json.dump([answer(request) for request in json.load(sys.stdin)], sys.stdout)


if __name__ == "__main__":
    main()
