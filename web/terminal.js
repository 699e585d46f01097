'use strict';
// hashprobe.html: the program, hashprobe.wasm, run in a worker (see
// worker.js), with a terminal pane in front of it. The pane shows the bytes
// the program writes exactly as written, prompts included; a typed line is
// echoed as a terminal echoes it and sent with its line break. This script
// wires the page together: the worker's messages, the view's frame, saving,
// and these words with another size (comparison.js says what a second run
// is fed). What of the output the pane shows, and what is told of it, is
// pane_feed.js's to say; pane.js draws the pane and its input line; input.js
// reads the keys, pasted words, a dropped file and the address. They, and
// the viewer's escapes.js and shortening.js, come before this script.
//
// The messages between the page, its workers (worker.js: the program; a
// second, quiet one for these words with another size) and the view's frame
// (page/core/boot.js), each with its fields; nothing else is sent, and every
// field is read:
//
//   from    to      type         fields
//   page    worker  start        module (bytes), dialogue ({texts, collisionLimit,
//                                probeStep}), input (bytes read first), quiet (send
//                                no output: no pane shows it)
//   page    worker  input        bytes
//   page    worker  end          (the end of input)
//   page    worker  save         (send the transcript kept)
//   worker  page    output       items, offset (where the first item stands in the
//                                output), dropped (lines let go before them), kept
//                                (bytes kept for saving), keptLines, complete
//                                (whether that is all), cap (the most kept)
//   worker  page    session      what is new of the session: M, retries, retryCount,
//                                words, steps, stepStarts, openStepStart, ending,
//                                cutInStep, waitingFor, bytes, lines; error when
//                                the output could not be read (session_stream.js).
//                                Before each batch of output, at a wait and at the exit
//   worker  page    error        bytes (standard error)
//   worker  page    waiting      (the program waits for input)
//   worker  page    exit         status
//   worker  page    transcript   chunks, complete, written, cap
//   page    frame   update       delta (session messages merged), ended; on a page
//                                of two, second and secondEnded of the second run
//   page    frame   focus answer (Alt+A: to predict mode's question)
//   frame   page    asked        run, predict, first (the first step not told),
//                                challenge (the open challenge's link fields)
//   frame   page    focus input  run (Escape: back to the input line)
(function () {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const moduleBytes = decodeBase64($('module').textContent);
  // What the page has of the viewer, made at build time by its page writer:
  // its page for a session not begun, which the frame shows and Save page
  // fills in, and the dialogue's texts and rules, by which the worker reads
  // the program's output.
  const { page: viewPage, dialogue } = JSON.parse($('view-data').textContent);
  // The worker's script, at one address for every run of the program: this
  // session's, a new session's and a second run's.
  const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
  const line = $('line');
  const { mergeDelta, plural, mebibytes } = hashprobePaneFeed;
  // The footer's figure: the cap on a saved transcript, from its one home (output_feed.js).
  $('transcript-cap').textContent = mebibytes(hashprobeOutputFeed.TRANSCRIPT_CAP);

  let worker = null;
  let state = 'starting';   // the program's: running, waiting, ended (what the page tells of it: tell())
  let exited = null;        // the program's exit { status }, told in the pane once no line is held before it
  let inputEnded = false;
  // What of the output the pane shows and what is told of it, one feed for
  // each session started (pane_feed.js); null before the first.
  let paneFeed = null;
  const pane = hashprobePane.create({
    pane: $('pane'), promptTail: $('prompt-tail'), box: $('terminal'), line, inputLine: $('input-line'),
    letGo: (lines) => paneFeed.letGo(lines),
  });

  function decodeBase64(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let k = 0; k < binary.length; ++k) bytes[k] = binary.charCodeAt(k);
    return bytes;
  }

  // ---- The program ---------------------------------------------------------------------

  function setState(next, status) {
    state = next;
    if (next === 'ended') document.body.dataset.status = String(status);
    tell();
    line.disabled = next === 'ended' || inputEnded;
    $('end-input').disabled = next === 'ended' || inputEnded;
    $('send-paste').disabled = next === 'ended' || inputEnded;
  }
  // What the body says for scripts and the benchmark, and the state's
  // label: only what the pane shows. While predict mode holds the program's
  // lines back, that the program waits or ran on to its end, or how long
  // the lines held are, would tell how the word held back went: so the
  // state is 'held' whatever the program does, a wait counts once the
  // prompt it waited at shows, and the view's steps and bytes go as far as
  // the pane does (pane_feed.js says how far). With nothing held, all of
  // it is the program's own.
  function tell() {
    const body = document.body, told = paneFeed.told();
    // When the program first waited, in milliseconds from the start of navigation.
    if (told.firstWaitMs !== null && !body.dataset.firstPromptMs) body.dataset.firstPromptMs = String(told.firstWaitMs);
    body.dataset.waits = String(told.waits);
    body.dataset.state = told.holding ? 'held' : state;
    showSaveCut();
    if (told.holding) body.dataset.held = 'true'; else delete body.dataset.held;
    if (told.view) {
      body.dataset.viewSteps = String(told.view.steps);
      body.dataset.viewBytes = String(told.view.bytes);
    }
    showState();
  }
  // The state's label. While predict mode holds the program's lines back,
  // it says that, whatever the program is doing.
  function showState() {
    const label = $('status');
    if (paneFeed.holding) {
      label.className = 'held';
      label.textContent = 'The next lines wait for your answers in the view';
      return;
    }
    label.className = state;
    label.textContent = state === 'ended' ? 'Ended, status ' + document.body.dataset.status
      : state === 'waiting' ? 'Waiting for input' : 'Running';
  }
  // What an exit status means (src/exit_status.h), with the dialogue's collision limit.
  const { collisionLimit } = dialogue;
  const meaningOf = (status) => ({
    0: 'the input ended at a key-word prompt',
    1: 'an insertion met ' + collisionLimit + ' collisions and the program stopped',
    2: 'no table was made, or reading, writing or memory failed',
  })[status];
  function onMessage(event) {
    const message = event.data;
    switch (message.type) {
      case 'output':
        // Shown, or held back, by the feed; and the note of the lines let
        // go, which the batch may have let go of.
        paneFeed.output(message);
        pane.showDropped(paneFeed.droppedText());
        if (state !== 'ended') setState('running'); else tell();
        pane.scrollDown();
        break;
      case 'error':
        pane.error(message.bytes);
        pane.scrollDown();
        break;
      case 'waiting':
        // For the tests and the benchmark: how often the program has waited,
        // and when it first did; told once the output before the wait shows.
        paneFeed.waiting(Math.round(performance.now()));
        setState('waiting');
        break;
      case 'exit':
        exited = { status: message.status };
        feedSecond();
        flushToFrame(true);
        // Told after the lines before it: while predict mode holds some
        // back, it waits with them.
        if (!paneFeed.holding) tellExit();
        break;
      case 'transcript':
        saveTranscript(message);
        break;
      case 'session':
        onSession(message);
        break;
    }
  }

  function start(input, keepPredict = false) {
    if (worker) worker.terminate();
    // A new session's words are not the second run's: it ends with the old ones.
    stopComparison();
    compareNote('');
    pane.reset();
    inputEnded = false;
    $('saved-note').textContent = '';
    delete document.body.dataset.viewSteps;
    delete document.body.dataset.viewBytes;
    // A link that opens in predict mode holds from the first step, before
    // the frame has said anything; so does a new session started while
    // predict mode was on, which keeps it as the learner left it.
    paneFeed = hashprobePaneFeed.create({ predict: predictFromAddress || (keepPredict && paneFeed.asked.on),
                                      show: pane.show, clear: pane.clear, released });
    // So does the challenge open, or the one the address names.
    if (!keepPredict) challengeLink = goalFromAddress;
    // The frame's page once this page has loaded: its load is then not a
    // part of this page's, which a browser would hold back for it.
    if (document.readyState === 'complete') showFramePage();
    else window.addEventListener('load', showFramePage, { once: true });
    viewNote('As hashprobe-view shows it, growing with each store.', false);
    exited = null;
    delete document.body.dataset.status;
    setState('running');
    worker = new Worker(workerUrl);
    worker.onmessage = onMessage;
    worker.onerror = (event) => { pane.note('[the page could not run the program: ' + (event.message || 'worker error') + ']', 'ending'); setState('ended', 'none'); };
    worker.postMessage({ type: 'start', module: moduleBytes.slice(), dialogue, input: input || new Uint8Array(0) });
    line.value = '';
    // Not scrolled to by the focus: the pane follows the output to its
    // end anyway, and WebKit, focusing a field before the page's first
    // paint, scrolls to it later, even after the learner has paged up.
    line.focus({ preventScroll: true });
    pane.follow();
  }
  // The program's end, told in the pane: its status and what it means.
  function tellExit() {
    const status = exited.status;
    pane.note('[hashprobe ended with status ' + status + (meaningOf(status) ? ': ' + meaningOf(status) : '') + ']', 'ending');
    // The input line closes; the focus goes to the pane, where a line
    // typed on does nothing, rather than to a button it would press.
    const focused = document.activeElement;
    setState('ended', status);
    pane.scrollDown();
    if (focused === line || focused === document.body || !focused) pane.focus();
  }
  // Once the program has exited, what is typed goes nowhere; but until its
  // end is told (predict mode may hold it back) a line is taken and echoed
  // as before, so that how the input line behaves tells nothing either.
  function send(bytes) {
    if (state === 'ended' || exited || inputEnded) return;
    worker.postMessage({ type: 'input', bytes });
  }
  function endInput() {
    if (state === 'ended' || inputEnded) return;
    if (line.value) { pane.echo(line.value, false); send(encoder.encode(line.value)); line.value = ''; }
    inputEnded = true;
    if (!exited) worker.postMessage({ type: 'end' });
    setState(state);
  }

  // ---- The view: hashprobe-view's own page, live, in a frame of its own -------------
  //
  // The frame is made once, from the viewer's page for an empty session,
  // marked to run as a live page; then each batch's
  // new steps go to it as messages, and it draws them without reloading,
  // keeping the learner's place. It says back which step predict mode asks
  // about: the program's lines from that step's start on wait in the pane
  // until the learner has answered, so that no answer shows early.
  const frame = $('view');
  // Which view the frame is to show, one for each session started: the
  // frame's page says it is ready, and which step predict mode asks about,
  // in messages marked with it, so that a message from a page the frame no
  // longer shows is known for what it is.
  let frameRun = 0;
  let frameReady = false;
  let pendingDelta = null;     // what the frame has not been sent yet, merged
  let challengeLink = null;  // the open challenge's link fields ("goal=abort:3&size=10"), from the address or the frame
  // The line above the view: what it is, or why it stopped following.
  function viewNote(text, failed) {
    const noteLine = $('view-note');
    noteLine.className = failed ? 'note cut' : 'note';
    noteLine.textContent = text;
  }
  // The frame's page: the viewer's page for a session not begun, marked
  // live on its body, which no policy hash covers: the page then waits for
  // its steps from here rather than reading them from its data. Its first
  // message says it listens. The frame's load event would not do: the load
  // of the empty document that start() put there can come after this page
  // is set, and what was sent then went to that document.
  // A challenge goes as its link's fields, which the view reads and, if it
  // cannot, says what it did not understand. With a second session (these
  // words with another size), both are in its data, named, and the first's
  // steps so far go to it again as its first update.
  function showFramePage() {
    frameReady = false;
    ++frameRun;
    const goal = challengeLink === null ? '' : ' data-goal="' + challengeLink.replace(/&/g, '&amp;').replace(/"/g, '&quot;')
      .replace(/\x3c/g, '&lt;') + '"';
    let page = viewPage;
    if (comparison && comparison.shown) {
      // The second's session so far is its data; what comes after, its updates.
      const second = fieldsOf(comparison.kept, SESSION_FIELDS.concat('waitingFor'));
      page = viewPageOf({ name: FIRST_NAME }, { ...second, name: SECOND_NAME });
      comparison.pending = null;
      comparison.toldEnded = false;
    }
    pendingDelta = paneFeed.sessionKept ? mergeDelta(null, paneFeed.sessionKept) : null;
    frame.srcdoc = page.replace('<body>', '<body data-live="' + (paneFeed.asked.on ? 'predict' : 'on') + '"' + goal +
                                ' data-run="' + frameRun + '">');
  }
  function flushToFrame(ended) {
    if (!frameReady || !frame.contentWindow) return;
    const second = comparison && comparison.shown ? comparison : null;
    const secondEnded = Boolean(second && second.exited);
    if (!pendingDelta && !ended && !(second && (second.pending || secondEnded !== second.toldEnded))) return;
    const message = { type: 'update', delta: pendingDelta || {}, ended: Boolean(ended || exited) };
    if (second) {
      message.second = second.pending || {};
      message.secondEnded = secondEnded;
      second.pending = null;
      second.toldEnded = secondEnded;
    }
    frame.contentWindow.postMessage(message, '*');
    pendingDelta = null;
  }
  function onSession(message) {
    // The output could not be read as the dialogue writes it: the view stops there, and says so.
    if (message.error) viewNote('The view cannot follow: ' + message.error + '.', true);
    pendingDelta = mergeDelta(pendingDelta, message);
    // Kept, merged, for saving and the second run; its steps' starts say
    // where the pane stops, and for scripts and the benchmark the steps and
    // the output's bytes the view has been sent go as far as it shows them
    // (see tell()).
    paneFeed.session(message);
    feedSecond();
    flushToFrame();
    tell();
    showCompare();
  }
  window.addEventListener('message', (event) => {
    if (event.source !== frame.contentWindow || !event.data || event.data.run !== String(frameRun)) return;
    // The focus back from the frame: the window first, which WebKit wants before an element of it.
    if (event.data.type === 'focus input') { window.focus(); line.focus({ preventScroll: true }); return; }
    if (event.data.type !== 'asked') return;
    challengeLink = event.data.challenge || null;
    if (!frameReady) {
      frameReady = true;
      flushToFrame(Boolean(exited));
    }
    paneFeed.ask({ on: event.data.predict, first: event.data.first });
    showCompare();
  });

  // Held lines were offered again, once the frame or the session moved
  // where the pane stops (pane_feed.js): the end told after them, if it came.
  function released() {
    pane.showDropped(paneFeed.droppedText());
    tell();
    pane.scrollDown();
    if (!paneFeed.holding && exited && state !== 'ended') tellExit();
  }

  // ---- Saving ------------------------------------------------------------------------

  // A file offered for download: as a link clicked, which every engine saves.
  function download(blob, name, note) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    $('saved-note').textContent = note;
    document.body.dataset.saved = String(blob.size);
  }

  function saveTranscript(message) {
    const type = 'application/octet-stream';
    let blob = new Blob(message.chunks, { type });
    // While predict mode holds lines back, the file stops where the pane
    // does: the rest, or its length, would give the answers away.
    const told = paneFeed.toldBytes(), cut = paneFeed.holding && blob.size > told;
    if (cut) blob = blob.slice(0, told, type);
    const written = paneFeed.holding ? Math.min(message.written, told) : message.written;
    download(blob, 'hashprobe-transcript.txt', cut
      ? 'Saved the first ' + blob.size.toLocaleString('en') + ' bytes: the lines after them wait for your answers in the view.'
      : message.complete
      ? 'Saved ' + blob.size.toLocaleString('en') + ' bytes: the whole transcript so far.'
      : 'Saved the first ' + blob.size.toLocaleString('en') + ' of the ' + written.toLocaleString('en') +
        ' bytes written: the page keeps at most ' + mebibytes(message.cap) + ' of a transcript, and the write ' +
        'that would have gone past that was not kept, nor any after it. hashprobe-view reads it as a transcript cut short.');
  }
  // Save transcript says before it is pressed that it would save only the
  // transcript's start: when what the pane shows is past what the page kept.
  function showSaveCut() {
    const told = paneFeed.toldBytes(), kept = paneFeed.kept, note = $('save-cut');
    note.hidden = kept >= told;
    if (note.hidden) return;
    const text = 'Save transcript would save only the first ' + kept.toLocaleString('en') + ' of these ' +
      plural(told, 'byte', 'bytes') + ', as this page keeps at most ' + mebibytes(paneFeed.cap) +
      ' of one. Save page and Save input keep the whole session.';
    if (note.textContent !== text) note.textContent = text;
  }

  // The viewer's page for a session not begun, split at its data: what
  // stands before and after it, and the data, which each page made here
  // fills in with its sessions.
  const emptyPage = (() => {
    const open = '<script type="application/json" id="session">';
    const from = viewPage.indexOf(open) + open.length, to = viewPage.indexOf('<\/script>', from);
    return { head: viewPage.slice(0, from), data: JSON.parse(viewPage.slice(from, to)), tail: viewPage.slice(to) };
  })();
  // The viewer's page with the fields of a session's data given, and on a
  // page of two, the second's beside it.
  function viewPageOf(first, second) {
    const data = (fields) => dataText({ ...emptyPage.data, ...fields });
    return emptyPage.head + data(first) + (second ? '<\/script>' + SECOND_OPEN + data(second) : '') + emptyPage.tail;
  }
  // A session's fields in the page's data, and those of them a session has.
  const SESSION_FIELDS = ['M', 'ending', 'cutInStep', 'bytes', 'lines', 'retryCount', 'retries', 'words', 'steps'];
  const fieldsOf = (session, names) => Object.fromEntries(names.filter((name) => session[name] !== undefined)
    .map((name) => [name, session[name]]));
  // The page's data as the page writer writes it, byte for byte: nothing in
  // it that would end or begin markup in the script element, and each
  // control character as \u00XX.
  function dataText(data) {
    const hex = (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0');
    return JSON.stringify(data).replace(/\\(\\|[bfnrt])|[<>&\u007f]/g, (match, escaped) =>
      escaped === undefined ? hex(match) : escaped === '\\' ? match : hex(JSON.parse('"' + match + '"')));
  }
  // Save page: hashprobe-view's page of the session, made here from the
  // viewer's page for a session not begun, its data the session as the
  // page writer writes it. So it is made whatever the transcript's length,
  // which the view never needed.
  function savePage() {
    const s = paneFeed.sessionTold();
    const steps = s.steps.length / 3;
    download(new Blob([viewPageOf(fieldsOf(s, SESSION_FIELDS))], { type: 'text/html' }), 'hashprobe-session.html',
             'Saved the session\u2019s page, ' + plural(steps, 'step', 'steps') + ' in a table of ' + plural(s.M, 'slot', 'slots') +
             ': hashprobe-view\u2019s page, which any browser opens offline.' +
             (paneFeed.holding ? ' The step asked waits for your answers, and is not in it.' : ''));
  }
  // Save input: the size and the words read, one a line, which hashprobe
  // reads again into the same transcript, ended as the input ends. A
  // reply that made no table stands as one that makes none: 0, or the size
  // there was no memory for.
  function saveInput() {
    const s = paneFeed.sessionTold(), parts = [];
    for (let k = 0; k < s.retryCount; ++k) parts.push(String(s.retries[k] || 0) + '\n');
    if (s.M > 0) parts.push(String(s.M) + '\n');
    for (let k = 0; k < s.steps.length; k += 3) parts.push(...hashprobeComparison.bytesOfText(s.words[s.steps[k]]), '\n');
    const steps = s.steps.length / 3;
    download(new Blob(parts, { type: 'application/octet-stream' }), 'hashprobe-input.txt',
             'Saved the input: ' + (s.M > 0 ? 'the size ' + s.M.toLocaleString('en') + ' and ' + plural(steps, 'word', 'words')
                                     : 'no table size yet') +
             ', one a line. hashprobe < hashprobe-input.txt writes this transcript again.' +
             (paneFeed.holding ? ' The word asked waits for your answers, and is not in it.' : ''));
  }

  // ---- These words with another size -----------------------------------------------
  //
  // A second run of the program, in a worker of its own, with a table size
  // the learner types, fed the words this session has read, as it reads
  // them (comparison.js says what to send, and when). Once its table is
  // made, the frame's page is made again with both sessions, and both grow
  // there side by side; this session, its pane and its program go on
  // untouched. Predict mode is for one session: it cannot start while
  // predict mode is on, and predict mode cannot be turned on beside it.
  const FIRST_NAME = 'your session', SECOND_NAME = 'the same words';
  const SECOND_OPEN = '<script type="application/json" id="session-2">';
  // The second run: { size, feed, worker, kept (its session so far,
  // merged), pending (what the frame has not been sent of it), shown (in
  // the frame), exited, toldEnded (the frame was told it ended), errors
  // (what it wrote to standard error) }; null while there is none.
  let comparison = null;
  function compareNote(text, failed) {
    const box = $('compare-note');
    box.className = failed ? 'note cut' : 'note';
    box.textContent = text;
  }
  function startComparison(size) {
    stopComparison();
    const feed = hashprobeComparison.feed(size);
    const run = { size, feed, worker: new Worker(workerUrl), kept: null, pending: null, shown: false, exited: null,
                  toldEnded: false, errors: '' };
    comparison = run;
    run.worker.onmessage = (event) => onSecondMessage(run, event.data);
    run.worker.onerror = (event) => failComparison(run, 'the page could not run the program again: ' + (event.message || 'worker error'));
    run.worker.postMessage({ type: 'start', module: moduleBytes.slice(), dialogue, input: feed.input, quiet: true });
    compareNote('Running the program again with M = ' + size.toLocaleString('en') + '\u2026');
    document.body.dataset.second = 'starting';
    showCompare();
  }
  // Ends the second run; whether the frame showed it.
  function stopComparison() {
    if (!comparison) return false;
    const { worker, shown } = comparison;
    worker.terminate();
    comparison = null;
    delete document.body.dataset.second;
    showCompare();
    return shown;
  }
  function failComparison(run, why) {
    if (run !== comparison) return;
    if (stopComparison()) showFramePage();
    compareNote(why, true);
  }
  function onSecondMessage(run, message) {
    if (run !== comparison) return;
    switch (message.type) {
      case 'session': {
        run.kept = mergeDelta(run.kept, message);
        if (run.shown) run.pending = mergeDelta(run.pending, message);
        if (message.error) return failComparison(run, 'The second table cannot follow: ' + message.error + '.');
        if (run.shown) break;
        const state = run.feed.second(run.kept);
        if (state === 'failed') return failComparison(run, refusedSize(run));
        if (state === 'feeding') {
          run.shown = true;
          document.body.dataset.second = String(run.size);
          showFramePage();
          compareNote('Beside your session in the view: the same words in a table of ' + plural(run.size, 'slot', 'slots') +
                      ', read by a second run of the program. Each word your session reads goes to it too.');
          feedSecond();
          showCompare();
        }
        break;
      }
      case 'error':
        run.errors += new TextDecoder().decode(message.bytes);
        break;
      case 'exit':
        run.exited = { status: message.status };
        run.feed.exited();
        if (run.feed.state === 'failed') return failComparison(run, refusedSize(run));
        break;
      case 'transcript':
        saveSecondTranscript(run, message);
        break;
    }
    flushToFrame();
  }
  // Why a second table was not made, in the program's own words when it wrote some.
  function refusedSize(run) {
    const said = run.errors.trim().split('\n').pop();
    return 'A table of ' + plural(run.size, 'slot', 'slots') + ' could not be made here' + (said ? ': ' + said : '.');
  }
  // The words this session has read and the second has not, to the second;
  // and the end of its input once this program has ended.
  function feedSecond() {
    const run = comparison;
    if (!run) return;
    const { bytes, end } = run.feed.take(paneFeed.sessionKept, Boolean(exited));
    if (bytes) run.worker.postMessage({ type: 'input', bytes });
    if (end) run.worker.postMessage({ type: 'end' });
  }
  function saveSecondTranscript(run, message) {
    const blob = new Blob(message.chunks, { type: 'application/octet-stream' });
    const M = run.size.toLocaleString('en');
    download(blob, 'hashprobe-transcript-M' + run.size + '.txt', message.complete
      ? 'Saved ' + plural(blob.size, 'byte', 'bytes') + ': the transcript of the same words with M = ' + M + ', so far.'
      : 'Saved the first ' + blob.size.toLocaleString('en') + ' of the ' + message.written.toLocaleString('en') +
        ' bytes the second run wrote, with M = ' + M + ': the page keeps at most ' + mebibytes(message.cap) + ' of a transcript.');
  }
  function showCompare() {
    $('compare-close').hidden = !comparison;
    $('save-second').hidden = !(comparison && comparison.shown);
  }
  $('compare').addEventListener('submit', (event) => {
    event.preventDefault();
    const asked = hashprobeComparison.parseSize($('compare-size').value);
    if (asked.error) { compareNote(asked.error, true); return; }
    if (paneFeed.asked.on) {
      compareNote('Predict mode is for one session: turn it off in the view to see these words with another size.', true);
      return;
    }
    if (!paneFeed.sessionKept || !(paneFeed.sessionKept.M > 0)) {
      compareNote('There are no words to compare yet: give the program its table size first.', true);
      return;
    }
    startComparison(asked.size);
  });
  $('compare-close').addEventListener('click', () => {
    if (stopComparison()) showFramePage();
    compareNote('');
    $('compare-size').focus();
  });
  $('save-second').addEventListener('click', () => { if (comparison) comparison.worker.postMessage({ type: 'save' }); });

  // ---- Input: the line, pasted words, a dropped file, the address --------------------------------

  hashprobeInput.attach({
    $, pane,
    open: () => !(state === 'ended' || inputEnded),
    sendLine(text) {
      pane.echo(text, true);
      send(encoder.encode(text + '\n'));
      pane.follow();
      pane.scrollDown();
    },
    sendWords: send,
    endInput,
    answer() {
      if (!frameReady) return false;
      // The frame takes the focus first: an element's focus inside it alone
      // would leave WebKit's keys with this page.
      frame.focus({ preventScroll: true });
      frame.contentWindow.postMessage({ type: 'focus answer' }, '*');
      return true;
    },
  });
  $('new-session').addEventListener('click', () => start(undefined, true));
  $('save').addEventListener('click', () => { if (worker) worker.postMessage({ type: 'save' }); });
  $('save-page').addEventListener('click', savePage);
  $('save-input').addEventListener('click', saveInput);

  // #input=BYTES on the address starts the session on those bytes, as if
  // typed; #predict and a challenge's fields open the view so (input.js
  // reads them). A new one on the open page starts a session anew.
  let predictFromAddress = false, goalFromAddress = null;
  const readAddress = () => {
    const address = hashprobeInput.readAddress(location.hash);
    predictFromAddress = address.predict;
    goalFromAddress = address.goal;
    return address.input;
  };
  window.addEventListener('hashchange', () => {
    const input = readAddress();
    if (input || predictFromAddress || goalFromAddress !== null) start(input);
  });
  start(readAddress());
  document.body.dataset.ready = 'true';
})();
