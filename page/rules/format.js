'use strict';
// How the pages write numbers: counts with their thousands separated, a
// count with its noun, shares as percentages, loads as decimals, and the
// load factor exactly as the program's stream prints a float. No document
// is needed here; node loads this file to test it.
const hashprobeFormat = (function () {
  // One formatter for every count: toLocaleString makes one at each call,
  // which a step, naming a hundred numbers, would pay for a hundred times.
  const grouped = new Intl.NumberFormat('en');
  const number = (n) => grouped.format(n);
  const plural = (n, one, many) => number(n) + ' ' + (n === 1 ? one : many);

  // The stream's default format for a float: %g with 6 significant digits,
  // rounded half to even on the exact binary value, as C's printf does.
  function formatG(x) {
    if (x === 0) return '0';
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, x);
    const high = view.getUint32(0), low = view.getUint32(4);
    const biased = (high >>> 20) & 0x7ff;
    let mantissa = (BigInt(high & 0xfffff) << 32n) | BigInt(low);
    let exponent2;
    if (biased === 0) exponent2 = -1074; else { mantissa |= 1n << 52n; exponent2 = biased - 1075; }
    let digits, scale;  // x = digits / 10^scale exactly
    if (exponent2 >= 0) { digits = mantissa << BigInt(exponent2); scale = 0; }
    else { digits = mantissa * 5n ** BigInt(-exponent2); scale = -exponent2; }
    let s = digits.toString();
    let exponent10 = s.length - 1 - scale;
    if (s.length > 6) {
      let head = BigInt(s.slice(0, 6));
      const next = s.charCodeAt(6) - 48;
      const beyond = /[1-9]/.test(s.slice(7));
      if (next > 5 || (next === 5 && (beyond || (head & 1n) === 1n))) head += 1n;
      s = head.toString();
      if (s.length > 6) { s = s.slice(0, 6); ++exponent10; }
    }
    s = s.replace(/0+$/, '');
    if (exponent10 < -4 || exponent10 >= 6) {
      const e = Math.abs(exponent10);
      return (s.length > 1 ? s[0] + '.' + s.slice(1) : s) + 'e' + (exponent10 < 0 ? '-' : '+') +
          (e < 10 ? '0' : '') + e;
    }
    if (exponent10 >= 0) {
      const whole = exponent10 + 1;
      return s.length <= whole ? s + '0'.repeat(whole - s.length) : s.slice(0, whole) + '.' + s.slice(whole);
    }
    return '0.' + '0'.repeat(-exponent10 - 1) + s;
  }

  // n of all as a percentage that is never 0 for n > 0, nor 100 for n <
  // all: two significant digits below 0.1%, in exponent form below
  // 0.0001%; as many decimals as it takes to stay below 100%.
  function percent(n, all) {
    const share = 100 * n / all;
    if (n < all && share >= 99.95) {
      for (let digits = 2; digits < 12; ++digits) {
        const text = share.toFixed(digits);
        if (Number(text) < 100) return text + '%';
      }
      return '99.' + '9'.repeat(11) + '%';
    }
    if (share === 0 || share >= 0.1) return share.toFixed(1) + '%';
    return (share < 1e-4 ? share.toExponential(1) : String(Number(share.toPrecision(2)))) + '%';
  }

  // A load as a decimal that is 1 only when the chain is full and 0 only when it is empty.
  function loadText(alpha) {
    for (let digits = 2; digits < 12; ++digits) {
      const text = alpha.toFixed(digits);
      if ((alpha < 1 && Number(text) >= 1) || (alpha > 0 && Number(text) === 0)) continue;
      return text;
    }
    return String(alpha);
  }

  return Object.freeze({ number, plural, formatG, percent, loadText });
})();
if (typeof module === 'object' && module.exports) module.exports = hashprobeFormat;
