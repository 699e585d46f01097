// What every test of the page's rules under node shares: checks that
// compare deeply (a Map is not an object, NaN is NaN, -0 is not 0, an
// undefined is not a null: none of which JSON.stringify tells apart), near
// within a tolerance, or that a sentence says each of some phrases; a seeded
// stream of numbers, so that a failure repeats; what the dialogue model
// (tests/dialogue_model.py) writes, through tests/model_transcripts.py; and
// the last line, with the status. A new test of the page's rules starts from
// here:
//
//   const { checker, seeded } = require('./node_kit.js');
//   const check = checker();
//   check.expect('what it is', got, want);
//   check.done();
'use strict';

const { isDeepStrictEqual, inspect } = require('util');
const { spawnSync } = require('child_process');
const path = require('path');

function checker() {
  let checks = 0, failures = 0;
  const shown = (value) => inspect(value, { depth: 6, breakLength: 200, maxArrayLength: 40, maxStringLength: 400 });
  const fail = (text) => { ++failures; console.log('FAIL ' + text); };
  return {
    expect(what, got, want) {
      ++checks;
      if (!isDeepStrictEqual(got, want)) fail(what + ':\n  got  ' + shown(got) + '\n  want ' + shown(want));
    },
    // Within tolerance of want: absolutely, or with relative, as a share of want.
    expectNear(what, got, want, tolerance, { relative = false } = {}) {
      ++checks;
      const off = relative ? Math.abs(got - want) / Math.max(1e-300, Math.abs(want)) : Math.abs(got - want);
      if (!(off <= tolerance)) {
        fail(what + ': got ' + got + ', want ' + want + (relative ? ' (off by ' + (100 * off).toFixed(3) + '%)' : ' within ' + tolerance));
      }
    },
    // ok holds; detail says what was found when it does not.
    holds(what, ok, detail) {
      ++checks;
      if (!ok) fail(what + (detail ? ': ' + detail : ''));
    },
    // Every one of phrases is in text.
    expectSaid(what, text, phrases) {
      ++checks;
      const missing = phrases.filter((phrase) => !text.includes(phrase));
      if (missing.length) fail(what + ': ' + shown(text) + '\n  lacks ' + shown(missing));
    },
    get failures() { return failures; },
    // The count, and the status: 1 if any check failed.
    done() {
      console.log(checks - failures + ' of ' + checks + ' checks passed');
      process.exit(failures ? 1 : 0);
    },
  };
}

// A deterministic stream of numbers in [0, 1) from seed.
function seeded(seed) {
  let s = seed >>> 0;
  return () => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return s / 2 ** 32; };
}

// The dialogue model's answers to requests, in one run of it: the requests
// as tests/model_transcripts.py's header lists them ({input}, {stores},
// {noMemory, input}, {steps}), its answers in the same order, as it gives
// them (a transcript in base64, a walk as a list). python: the interpreter,
// PYTHON's or python3 unless given.
function model(requests, python = process.env.PYTHON || 'python3') {
  const result = spawnSync(python, ['-B', path.join(__dirname, 'model_transcripts.py')],
                           { input: JSON.stringify(requests), maxBuffer: 1 << 30 });
  if (result.status !== 0) throw new Error('model_transcripts.py: ' + result.stderr);
  return JSON.parse(result.stdout);
}
// The transcripts the model writes for inputs (bytes, or strings of byte
// values), as Buffers.
function modelTranscripts(inputs, python) {
  const request = inputs.map((input) => ({ input: (typeof input === 'string' ? Buffer.from(input, 'latin1') : Buffer.from(input))
    .toString('base64') }));
  return model(request, python).map((text) => Buffer.from(text, 'base64'));
}

module.exports = { checker, seeded, model, modelTranscripts };
