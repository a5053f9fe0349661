// Renders the first label of a printer-language file into a plain 8-bit grey picture, so that a
// test can compare what a printer would print with what was sent, without image libraries.
//
//   node render.js IN.zpl OUT.pgm [dpmm] [widthInches] [heightInches]
//   node render.js --serve
//
// dpmm defaults to 8 (203 dpi), the label to 4 x 6 inches. A label narrower than the picture is
// centred in it, so give the label's own size (its ^PW and ^LL dots as inches) to keep ^FO
// positions where they are. IN is read as UTF-8 (the jobs select ^CI28). OUT is a binary PGM
// ("P5", maxval 255, 0 = black). Exit 0 on success; 2 for bad arguments; 1 when reading,
// rendering or writing fails, with the reason on stderr.
//
// With --serve it renders one request a line from standard input, the five arguments separated
// by tabs, and answers each with a line, "ok" or "error: " and the reason; it ends at the end of
// its input. The renderer's start takes more than a second and a label a tenth of that, so a
// test that renders many labels keeps one of these (tests/support/ZplRenderer.h).
"use strict";

const fs = require("node:fs");
const path = require("node:path");

function usage(message) {
  process.stderr.write(`render.js: ${message}\n` +
    "usage: node render.js IN.zpl OUT.pgm [dpmm] [widthInches] [heightInches]\n");
  process.exit(2);
}

class UsageError extends Error {}

function positive(text, name, fallback) {
  if (text === undefined) return fallback;
  const v = Number(text);
  if (!Number.isFinite(v) || v <= 0 || v > 1000) throw new UsageError(`${name} must be a positive number, not "${text}"`);
  return v;
}

// A size given for a whole number of dots (812 dots at 8 dpmm: 4.0 inches less a fraction) is
// made exact, so that the picture has that many dots and not one more from rounding up.
function wholeDots(mm, dpmm) {
  const dots = Math.round(mm * dpmm);
  return Math.abs(mm * dpmm - dots) < 1e-4 ? dots / dpmm : mm;
}

// Grey level of a decoded RGBA pixel: luminance composited over white paper.
function grey(rgba, i) {
  const a = rgba[i + 3] / 255;
  const y = 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
  return Math.round(y * a + 255 * (1 - a));
}

function toPgm(png) {
  const header = Buffer.from(`P5\n${png.width} ${png.height}\n255\n`, "latin1");
  const pixels = Buffer.alloc(png.width * png.height);
  for (let p = 0; p < pixels.length; ++p) pixels[p] = grey(png.data, p * 4);
  return Buffer.concat([header, pixels]);
}

// The five arguments as numbers, or a message for usage().
function parse(args) {
  if (args.length < 2 || args.length > 5) throw new UsageError("expected 2 to 5 arguments");
  const [input, output] = args;
  const dpmm = positive(args[2], "dpmm", 8);
  const widthMm = wholeDots(positive(args[3], "widthInches", 4) * 25.4, dpmm);
  const heightMm = wholeDots(positive(args[4], "heightInches", 6) * 25.4, dpmm);
  return { input, output, dpmm, widthMm, heightMm };
}

async function render(api, { input, output, dpmm, widthMm, heightMm }) {
  const zpl = fs.readFileSync(input, "utf8");
  const { PNG } = require("pngjs");
  const labels = await api.zplToBase64MultipleAsync(zpl, widthMm, heightMm, dpmm);
  if (!Array.isArray(labels) || labels.length === 0) throw new Error(`no label in ${input}`);
  const png = PNG.sync.read(Buffer.from(labels[0], "base64"));
  const tmp = `${output}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, toPgm(png));
  fs.renameSync(tmp, output);
}

async function renderer() {
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  return api;
}

// One request a line, answered in turn.
async function serve() {
  const api = await renderer();
  const lines = require("node:readline").createInterface({ input: process.stdin, crlfDelay: Infinity });
  for await (const line of lines) {
    let answer = "ok";
    try {
      await render(api, parse(line.split("\t")));
    } catch (err) {
      answer = `error: ${String(err && err.message ? err.message : err).replace(/[\r\n]+/g, " ")}`;
    }
    await new Promise((done) => process.stdout.write(`${answer}\n`, done));
  }
}

async function main() {
  const args = process.argv.slice(2);
  if (args.length === 1 && args[0] === "--serve") return serve();
  let request;
  try {
    request = parse(args);
  } catch (err) {
    if (err instanceof UsageError) usage(err.message);
    throw err;
  }
  return render(await renderer(), request);
}

main().then(
  () => process.exit(0),
  (err) => {
    process.stderr.write(`render.js: ${path.basename(process.argv[2] || "")}: ${err && err.message ? err.message : err}\n`);
    process.exit(1);
  });
