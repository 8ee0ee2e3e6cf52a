'use strict';
// The middle value of a list of figures (the upper middle of an even count); NaN for none.
const median = (xs) => (xs.length ? [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] : NaN);

module.exports = { median };
