'use strict';
// The table at the step shown, with the step's walk marked: a cell per slot
// for tables of up to CELL_LIMIT slots; a larger table is a map, each pixel
// a slot or a run of them, shaded by how many are taken, with the walk
// drawn over it and the cells of a window of slots below: around where the
// word went, or around what the learner picked on the map.
hashprobeView.region('table', (page) => {
  const { $, session, doc } = page;
  const { number, plural } = hashprobeFormat;
  const dom = hashprobeDom;
  const { CELL_LIMIT, WINDOW_SLOTS, windowAround } = hashprobeView;
  const { slotRange, slotWindow } = hashprobeShortening;
  const LONG_WALK = 40;         // a walk past this many slots is drawn on the map as marks, not lines
  const cells = dom.cellTable($('cells'), session);
  let map = null;               // the map's layout, once a large table is known

  // The page's colours, as [r, g, b], from the style sheet: the map paints
  // with the legend's own colours.
  // Read once: reading the style makes the browser work out the page's.
  const colours = new Map();
  function colourOf(name) {
    if (!colours.has(name)) {
      const hex = getComputedStyle(doc.documentElement).getPropertyValue(name).trim();
      colours.set(name, [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16)));
    }
    return colours.get(name);
  }
  const rgbaWord = ([r, g, b]) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;  // little-endian RGBA

  function setUpMap() {
    const M = session.M;
    const slotsPerPixel = Math.max(1, Math.ceil(M / 1e6));
    const pixels = Math.ceil(M / slotsPerPixel);
    const columns = Math.min(1000, Math.max(100, Math.ceil(Math.sqrt(pixels * 3))), pixels);
    const rows = Math.ceil(pixels / columns);
    map = { slotsPerPixel, pixels, columns, rows };
    const canvas = $('map');
    canvas.width = columns;
    canvas.height = rows;
    $('map-path').setAttribute('viewBox', '0 0 ' + columns + ' ' + rows);
    $('map-path').setAttribute('preserveAspectRatio', 'none');
    $('map-box').hidden = false;
    $('map-key-pixels').hidden = slotsPerPixel === 1;
    $('map-scale').textContent = (slotsPerPixel > 1 ? 'Each pixel is ' + number(slotsPerPixel) + ' slots, darker the more are taken; '
        : 'Each pixel is one slot; ') + 'slot 0 is at the top left, rows run left to right. Point at the map to see a region, click to read its words below; ' +
        'or focus it: the arrow keys pick a region, N and P the next and previous taken slot, Home and End the first and last slots.';
    const slotsOfPixel = (pixel) => ({ first: pixel * slotsPerPixel, last: Math.min(M - 1, (pixel + 1) * slotsPerPixel - 1) });
    const pixelOfSlot = (slot) => Math.floor(slot / slotsPerPixel);
    // The slots of the pixel under the mouse.
    const pixelAt = (event) => {
      const box = canvas.getBoundingClientRect();
      const x = Math.min(columns - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * columns)));
      const y = Math.min(rows - 1, Math.max(0, Math.floor((event.clientY - box.top) / box.height * rows)));
      return slotsOfPixel(Math.min(pixels - 1, y * columns + x));
    };
    const current = () => page.view.tableStep;
    // What the slots of a pixel hold, in the caption under the map.
    const describe = ({ first, last }, hint) => {
      const taken = session.takenBetween(first, last, current());
      const caption = $('map-caption');
      caption.textContent = '';
      dom.appendPieces(caption, session, (first < last ? 'slots ' + number(first) + '\u2013' + number(last) : 'slot ' + number(first)) + ': ');
      if (taken.length === 1) dom.appendPieces(caption, session, session.wordAt(taken[0], current()), first < last ? ' in slot ' + number(taken[0]) : '');
      else dom.appendPieces(caption, session, taken.length ? taken.length + ' taken' : 'free');
      dom.appendPieces(caption, session, hint);
    };
    canvas.addEventListener('mousemove', (event) => describe(pixelAt(event), ' \u2014 click to read the words there'));
    const pick = (slots) => page.dispatch({ type: 'pick', slots });
    canvas.addEventListener('click', (event) => pick(pixelAt(event)));
    // From the keyboard: the arrow keys move the pixel picked, a row at a
    // time up and down, and Home and End go to the map's first and last
    // pixel; N and P go from word to word, to the next or previous taken
    // slot, where the arrows would take hundreds of presses in a sparse
    // table. The keys are the map's, not the steps'.
    canvas.tabIndex = 0;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'Map of the table\u2019s slots: the arrow keys pick a region, N and P the next and ' +
        'previous taken slot, Home and End the first and last slots; what is picked is shown below');
    canvas.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
      const view = page.view;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if (key in moves || key === 'Home' || key === 'End') {
        const from = pixelOfSlot(view.picked ? view.picked.first : centreOf(view));
        const pixel = key === 'Home' ? 0 : key === 'End' ? pixels - 1 : Math.min(pixels - 1, Math.max(0, from + moves[key]));
        pick(slotsOfPixel(pixel));
        describe(page.view.picked, '');
      } else if (key === 'n' || key === 'p') {
        const forward = key === 'n';
        const from = view.picked ? (forward ? view.picked.last : view.picked.first) : centreOf(view);
        const slot = takenNext(from, forward, view.tableStep);
        if (slot < 0) {
          $('map-caption').textContent = 'No taken slot ' + (forward ? 'after' : 'before') + ' slot ' + number(from) + '.';
        } else {
          pick({ first: slot, last: slot });
          describe(page.view.picked, '');
        }
      } else {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
    });
    // Or by a slot's number.
    // As a form, and as its button and Enter, for a form in a sandboxed
    // frame is never submitted.
    const go = (event) => {
      event.preventDefault();
      const text = $('map-slot').value.trim().replace(/,/g, '');
      if (!/^\d+$/.test(text) || Number(text) >= M) {
        $('map-caption').textContent = 'A slot is a number from 0 to ' + number(M - 1) + '.';
        return;
      }
      pick(slotsOfPixel(pixelOfSlot(Number(text))));
      describe(page.view.picked, '');
    };
    $('map-go').addEventListener('submit', go);
    $('map-go').querySelector('button').addEventListener('click', go);
    $('map-slot').addEventListener('keydown', (event) => { if (event.key === 'Enter' && !event.isComposing) go(event); });
    $('follow').addEventListener('click', () => page.dispatch({ type: 'pick', slots: null }));
  }

  // The first slot after `from` (or before it, not forward) taken at step
  // i, or -1: a search of the taken slots, which are kept in order.
  function takenNext(from, forward, i) {
    const { takenSlots, filledAt } = session;
    let low = 0, high = takenSlots.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (forward ? takenSlots[middle] <= from : takenSlots[middle] < from) low = middle + 1; else high = middle;
    }
    for (let k = forward ? low : low - 1; k >= 0 && k < takenSlots.length; k += forward ? 1 : -1) {
      if (filledAt.get(takenSlots[k]) <= i) return takenSlots[k];
    }
    return -1;
  }

  // The map of the table at step i, with the walk of step walkStep over it
  // as far as it is told (its first `shown` slots).
  let paintedStep = -1;  // the table the canvas shows: a walk's position moves only its overlay
  function drawMap(i, walkStep, shown) {
    if (i !== paintedStep) paintMap(i);
    drawWalk(walkStep, shown);
  }
  function paintMap(i) {
    paintedStep = i;
    const { slotsPerPixel, pixels, columns, rows } = map;
    const canvas = $('map');
    const context = canvas.getContext('2d');
    const image = context.createImageData(columns, rows);
    const rgba = new Uint32Array(image.data.buffer);
    // One taken slot in a pixel shows in the legend's colour for taken, a
    // pixel whose every slot is taken in the taken cells' ink.
    const freeColour = colourOf('--free'), takenColour = colourOf('--taken'), fullColour = colourOf('--taken-ink');
    const free = rgbaWord(freeColour);
    rgba.fill(free, 0, pixels);
    const counts = slotsPerPixel > 1 ? new Uint16Array(pixels) : null;
    let takenPixels = 0;
    for (const slot of session.takenSlots) {
      if (session.filledAt.get(slot) > i) continue;
      const pixel = Math.floor(slot / slotsPerPixel);
      if (counts) ++counts[pixel];
      else rgba[pixel] = rgbaWord(takenColour);
    }
    if (counts) {
      for (let p = 0; p < pixels; ++p) {
        if (!counts[p]) continue;
        const share = (counts[p] - 1) / (slotsPerPixel - 1);
        rgba[p] = rgbaWord([0, 1, 2].map((k) => Math.round(takenColour[k] + (fullColour[k] - takenColour[k]) * share)));
      }
    }
    for (let p = 0; p < pixels; ++p) if (rgba[p] !== free) ++takenPixels;
    // In a sparse map a single taken pixel is hard to find: a faint halo
    // around each marks where it is, leaving the pixel itself as it is.
    if (takenPixels * 50 < pixels) {
      const halo = rgbaWord(colourOf('--halo'));
      for (let p = 0; p < pixels; ++p) {
        if (rgba[p] === free || rgba[p] === halo) continue;
        const x = p % columns;
        for (let dy = -2; dy <= 2; ++dy) {
          for (let dx = -2; dx <= 2; ++dx) {
            const q = p + dy * columns + dx;
            if (x + dx < 0 || x + dx >= columns || q < 0 || q >= pixels) continue;
            if (rgba[q] === free) rgba[q] = halo;
          }
        }
      }
    }
    context.putImageData(image, 0, 0);
    canvas.dataset.drawn = String(i);
    canvas.dataset.takenPixels = String(takenPixels);
  }

    // The walk over the map, as lines through its slots in order. A walk
    // moves forward, a probe step at a time: a move past the end of a row, or
    // past the last slot back to slot 0, is drawn as two pieces, to the
    // edge and on from the other edge, so no line ever crosses the map. A
    // long walk is a band along the rows it passes.
  function drawWalk(walkStep, shown) {
    const { slotsPerPixel, pixels, columns, rows } = map;
    const overlay = $('map-path');
    overlay.textContent = '';
    if (walkStep < 1 || shown < 1) return;
    const whole = session.walkOf(walkStep), told = shown === Infinity;
    const abort = told && session.isAbort(walkStep);
    const path = told ? whole : whole.slice(0, shown);
    const colour = abort ? '#d42a2a' : '#e07b00';
    const radius = Math.max(1.2, columns / 90);
    const pixelOf = (slot) => Math.floor(slot / slotsPerPixel);
    const rowEnd = (row) => (row === rows - 1 ? (pixels - 1) % columns + 1 : columns);
    const pieces = [];
    let piece = [], previous = -1;
    for (const slot of path) {
      const pixel = pixelOf(slot), x = pixel % columns, y = Math.floor(pixel / columns);
      if (previous >= 0) {
        const px = previous % columns, py = Math.floor(previous / columns);
        const nextRow = py === rows - 1 ? 0 : py + 1;
        if (y !== py || x < px) {
          if (y === nextRow) {
            piece.push(rowEnd(py) + ',' + (py + 0.5));
            pieces.push(piece);
            piece = ['0,' + (y + 0.5)];
          } else {  // a jump of more than a row: each side stands alone
            pieces.push(piece);
            piece = [];
          }
        }
      }
      piece.push((x + 0.5) + ',' + (y + 0.5));
      previous = pixel;
    }
    pieces.push(piece);
    // A long walk (an abort passes 999 locations, in a small table the same
    // ones again and again) is its locations, each pixel marked once, on a
    // faint band: lines through all of them would cover the map.
    const long = path.length > LONG_WALK;
    for (const points of pieces) {
      if (points.length < 2) continue;
      dom.svgChild(overlay, 'polyline', { points: points.join(' '), fill: 'none', stroke: colour,
        'stroke-width': String(radius / (long ? 6 : 2.5)), 'stroke-opacity': long ? '0.45' : '1',
        'stroke-linejoin': 'round', 'stroke-linecap': 'round' });
    }
    if (long) {
      const marked = new Set(path.slice(1).map(pixelOf));
      const squares = [];
      for (const pixel of marked) squares.push('M' + (pixel % columns + 0.15) + ' ' + (Math.floor(pixel / columns) + 0.15) + 'h0.7v0.7h-0.7z');
      dom.svgChild(overlay, 'path', { d: squares.join(''), fill: colour, 'fill-opacity': '0.8' });
    }
    const mark = (slot, stroke, r) => {
      const pixel = pixelOf(slot);
      // The overlay stretches with the canvas; keep the marks round.
      dom.svgChild(overlay, 'ellipse', { cx: pixel % columns + 0.5, cy: Math.floor(pixel / columns) + 0.5, rx: r, ry: r,
        fill: 'none', stroke, 'stroke-width': String(r / 2.5) });
    };
    mark(path[0], '#e07b00', radius * 1.6);
    // Where the walk stands: its end, or, short of it, the slot it has reached.
    if (told) mark(path[path.length - 1], abort ? '#d42a2a' : '#1f9d55', radius * 2.2);
    else if (path.length > 1) mark(path[path.length - 1], '#5b21b6', radius * 2.2);
  }

  // The cells below the map: around the step's slot, or around what was
  // picked on the map. A pixel of many slots is read by its taken slots:
  // the window centres on them, or lists them when they are too far apart
  // for one window.
  // The slot the cells centre on when nothing is picked: where step i's
  // word went (its home slot when it aborted); while predict mode asks, the
  // last slot the answers have reached, or before any, where the step
  // before went: nothing the learner has still to say.
  // Stepping along a told walk, the cells follow the slot it stands on.
  function centreOf(view) {
    const i = view.i;
    if (!view.asked && !view.atEnd && view.slot >= 0) return view.slot;
    if (!view.asked) return session.focusOf(i);
    if (view.walkShown >= 1) return session.walkOf(i)[Math.min(view.walkShown, session.probesOf(i) + 1) - 1];
    return session.focusOf(i - 1);
  }
  // What the cells mark of step i's walk: as far as it has gone, as much as
  // is told; and the slot it stands on. Short of its end the table is the
  // one the step found, with no word new in it.
  const cellOptions = (view) => ({ roles: session.rolesOf(view.i, view.walkShown), current: view.slot,
                                   newAt: view.tableStep === view.i ? view.i : -1 });
  function showWindow(view) {
    const i = view.tableStep, picked = view.picked;
    $('follow').hidden = !picked;
    if (!picked) {
      const slots = windowAround(session.M, centreOf(view));
      $('window-title').textContent = 'Slots ' + number(slots[0]) + ' to ' + number(slots[slots.length - 1]) +
        (view.asked || !view.atEnd ? ', around the walk so far' : ', around this step');
      cells.draw(slots, i, cellOptions(view));
      return;
    }
    const { first, last } = picked;
    const taken = session.takenBetween(first, last, i);
    const where = first < last ? 'slots ' + number(first) + ' to ' + number(last) : 'slot ' + number(first);
    let slots, title;
    if (taken.length && taken[taken.length - 1] - taken[0] >= WINDOW_SLOTS) {
      slots = taken.slice(0, WINDOW_SLOTS);
      title = (taken.length > WINDOW_SLOTS ? 'The first ' + WINDOW_SLOTS + ' of the ' : 'The ') +
          plural(taken.length, 'taken slot', 'taken slots') + ' of ' + where + ', picked on the map';
    } else {
      const centre = taken.length ? Math.floor((taken[0] + taken[taken.length - 1]) / 2) : Math.floor((first + last) / 2);
      slots = slotWindow(session.M, WINDOW_SLOTS, centre - Math.floor(WINDOW_SLOTS / 2));
      title = 'Slots ' + number(slots[0]) + ' to ' + number(slots[slots.length - 1]) + ', around ' + where + ', picked on the map';
    }
    $('window-title').textContent = title;
    cells.draw(slots, i, Object.assign({ focus: [first, last] }, cellOptions(view)));
  }

  // The cells scroll in a box of their own in two cases, and keep in sight
  // there what the learner follows, at the next frame, whose layout that
  // uses; only the box scrolls, never the page around it or the page
  // around the frame. While predict mode asks, beside the question: the
  // slot the walk stands on. On a live page, beside the program: the box
  // is as tall as the room the window's first screen leaves under the
  // controls (a few rows at least), so that the table stands in sight at
  // any size, and the step's walk, home slot to end, is kept in sight in
  // it; a walk too long for the box shows as much of it as fits, up to
  // where it ended.
  const LIVE_BOX_ROWS_REM = 12;    // the box's least height, in rem: three rows of cells
  const LIVE_BOX_BELOW_REM = 0.8;  // room left under it: the section's padding and border
  let sightPending = false;
  function keepInSight() {
    if (sightPending) return;
    sightPending = true;
    requestAnimationFrame(() => {
      sightPending = false;
      const view = page.view;
      const box = $('cells');
      if (!view || session.M === 0 || session.M > CELL_LIMIT) return;
      if (page.live && !view.asked) {
        // The box's height is the style sheet's to use, on the screen only.
        const win = doc.defaultView;
        const rem = parseFloat(win.getComputedStyle(doc.documentElement).fontSize);
        const top = box.getBoundingClientRect().top + win.scrollY;
        const room = Math.max(LIVE_BOX_ROWS_REM * rem, win.innerHeight - top - LIVE_BOX_BELOW_REM * rem);
        box.style.setProperty('--room', Math.floor(room) + 'px');
      }
      if (view.i < 1 || box.scrollHeight <= box.clientHeight) return;
      // The slots' cells from the last back, as many as the box holds (an
      // abort's walk passes the same slots again and again).
      const slots = view.asked || !view.atEnd ? [centreOf(view)] : session.walkOf(view.i), seen = new Set();
      let bandTop = Infinity, bandBottom = -Infinity;
      for (let k = slots.length - 1; k >= 0; --k) {
        if (seen.has(slots[k])) continue;
        seen.add(slots[k]);
        const cell = box.querySelector('[data-slot="' + slots[k] + '"]');
        if (!cell) continue;
        const cellTop = Math.min(bandTop, cell.offsetTop), cellBottom = Math.max(bandBottom, cell.offsetTop + cell.offsetHeight);
        if (cellBottom - cellTop > box.clientHeight && bandTop !== Infinity) break;
        bandTop = cellTop;
        bandBottom = cellBottom;
      }
      if (bandTop === Infinity || (bandTop >= box.scrollTop && bandBottom <= box.scrollTop + box.clientHeight)) return;
      box.scrollTop = Math.max(0, Math.round(bandTop - (box.clientHeight - (bandBottom - bandTop)) / 2));
    });
  }
  if (page.live) doc.defaultView.addEventListener('resize', keepInSight);

  // A click on a cell answers predict mode's question of a slot with its slot.
  $('cells').addEventListener('click', (event) => {
    const cell = event.target.closest('.cell');
    const view = page.view;
    if (cell && view && view.asked && view.question.kind !== 'decision') {
      page.dispatch({ type: 'answer', given: Number(cell.dataset.slot) });
    }
  });

  return {
    draw(view, before) {
      const M = session.M;
      if (M === 0) return;
      if (before && !hashprobeView.differs(view, before, 'i', 'tableStep', 'walkShown', 'slot', 'M', 'picked', 'asked', 'layout') &&
          !(view.i === view.stepCount && view.ending !== before.ending)) return;
      if (M > CELL_LIMIT) {
        if (!map) setUpMap();
        drawMap(view.tableStep, view.i, view.walkShown);
        showWindow(view);
      } else {
        cells.draw(slotRange(0, M), view.tableStep, cellOptions(view));
        if (page.live || view.asked || view.byPosition) keepInSight();
      }
    },
  };
});
