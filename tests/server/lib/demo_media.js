'use strict';

// The demo's media, made when the demo server starts: pictures drawn here
// and encoded as PNG, a voice clip as WAV, a one-page PDF, and a short video
// encoded by GStreamer (none where its tools are missing).

const zlib = require('node:zlib');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

function crc32(buffer) {
    let crc = ~0;
    for (const byte of buffer) {
        crc ^= byte;
        for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return ~crc >>> 0;
}

function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
}

// An RGBA PNG; `pixel(x, y)` answers [r, g, b, a] with 0 … 255 each.
function png(width, height, pixel) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 6;
    const stride = width * 4 + 1;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const [r, g, b, a = 255] = pixel(x, y);
            const at = y * stride + 1 + x * 4;
            rows[at] = r;
            rows[at + 1] = g;
            rows[at + 2] = b;
            rows[at + 3] = a;
        }
    }
    const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * Math.min(1, Math.max(0, t))));
const hex = (text) => [0, 2, 4].map((i) => parseInt(text.slice(i, i + 2), 16));

// A landscape: a sky from `top` to `bottom`, a sun, two ridges of hills and a lake.
function landscape(width, height, { top, bottom, sun, near, far, water }) {
    const [sx, sy, sr] = [width * 0.72, height * 0.3, height * 0.11];
    return png(width, height, (x, y) => {
        const u = x / width;
        const farRidge = height * (0.55 + 0.08 * Math.sin(u * 7.1) + 0.04 * Math.sin(u * 17 + 1));
        const nearRidge = height * (0.68 + 0.06 * Math.sin(u * 4.3 + 2) + 0.03 * Math.sin(u * 23));
        if (y > height * 0.82) return mix(hex(water), hex(top), ((y - height * 0.82) / (height * 0.18)) * 0.35 + 0.1 * Math.sin(x / 9 + y));
        if (y > nearRidge) return mix(hex(near), [0, 0, 0], (y - nearRidge) / height);
        if (y > farRidge) return mix(hex(far), hex(near), (y - farRidge) / (height * 0.3));
        const d = Math.hypot(x - sx, y - sy);
        if (d < sr) return hex(sun);
        const sky = mix(hex(top), hex(bottom), y / (height * 0.7));
        return d < sr * 1.8 ? mix(hex(sun), sky, (d - sr) / (sr * 0.8)) : sky;
    });
}

// A round face on a transparent ground: the sticker.
function smiley(size) {
    const c = size / 2;
    return png(size, size, (x, y) => {
        const d = Math.hypot(x - c, y - c);
        if (d > c * 0.92) return [0, 0, 0, 0];
        if (d > c * 0.86) return [0xd9, 0x8e, 0x04, 255];
        const eye = Math.min(Math.hypot(x - c * 0.68, y - c * 0.75), Math.hypot(x - c * 1.32, y - c * 0.75));
        if (eye < c * 0.1) return [0x3b, 0x24, 0x0b, 255];
        const mouth = Math.hypot(x - c, y - c * 1.02);
        if (y > c * 1.1 && mouth > c * 0.5 && mouth < c * 0.6) return [0x3b, 0x24, 0x0b, 255];
        const cheek = Math.min(Math.hypot(x - c * 0.55, y - c * 1.2), Math.hypot(x - c * 1.45, y - c * 1.2));
        if (cheek < c * 0.12) return [0xff, 0x8a, 0x65, 255];
        return mix([0xff, 0xe0, 0x6b], [0xfb, 0xc0, 0x2d], y / size);
    });
}

// A profile picture: a soft two-colour gradient with a ring.
function avatar(size, from, to) {
    const c = size / 2;
    return png(size, size, (x, y) => {
        const d = Math.hypot(x - c, y - c) / c;
        const base = mix(hex(from), hex(to), (x + y) / (2 * size));
        return d > 0.55 && d < 0.62 ? mix(base, [255, 255, 255], 0.45) : base;
    });
}

// Mono 16-bit PCM: a few spoken-like bursts of a wavering tone.
function voiceWav(seconds) {
    const rate = 8000;
    const samples = Math.round(seconds * rate);
    const data = Buffer.alloc(samples * 2);
    for (let i = 0; i < samples; i++) {
        const t = i / rate;
        const envelope = Math.max(0, Math.sin(t * Math.PI * 2.2)) ** 2;
        const value = envelope * 0.4 * Math.sin(2 * Math.PI * (180 + 40 * Math.sin(t * 9)) * t);
        data.writeInt16LE(Math.round(value * 32767), i * 2);
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0, 'ascii');
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8, 'ascii');
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(1, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 2, 28);
    header.writeUInt16LE(2, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36, 'ascii');
    header.writeUInt32LE(data.length, 40);
    return Buffer.concat([header, data]);
}

// A one-page PDF with a title and a few lines of text.
function pdf(title, lines) {
    const escape = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);
    const text = [`BT /F1 24 Tf 72 740 Td (${escape(title)}) Tj ET`]
        .concat(lines.map((line, i) => `BT /F1 12 Tf 72 ${700 - i * 20} Td (${escape(line)}) Tj ET`))
        .join('\n');
    const objects = [
        '<< /Type /Catalog /Pages 2 0 R >>',
        '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
        `<< /Length ${Buffer.byteLength(text)} >>\nstream\n${text}\nendstream`,
        '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    ];
    let body = '%PDF-1.4\n';
    const offsets = [];
    objects.forEach((object, i) => {
        offsets.push(Buffer.byteLength(body));
        body += `${i + 1} 0 obj\n${object}\nendobj\n`;
    });
    const xref = Buffer.byteLength(body);
    body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
    for (const offset of offsets) body += `${String(offset).padStart(10, '0')} 00000 n \n`;
    body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
    return Buffer.from(body, 'latin1');
}

// A few seconds of a bouncing ball as VP8 in WebM, or null without GStreamer.
function video(width, height, seconds) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillo-demo-video-'));
    const file = path.join(folder, 'clip.webm');
    try {
        const frames = Math.round(seconds * 20);
        const pipeline = [
            'videotestsrc', 'pattern=ball', 'background-color=0xff1565c0', 'foreground-color=0xffffca28', `num-buffers=${frames}`, '!',
            `video/x-raw,width=${width},height=${height},framerate=20/1`, '!', 'videoconvert', '!',
            'vp8enc', 'deadline=1', 'target-bitrate=300000', '!', 'webmmux', '!', 'filesink', `location=${file}`,
        ];
        const run = spawnSync('gst-launch-1.0', ['-q', ...pipeline], { timeout: 20000, stdio: 'ignore' });
        if (run.status !== 0 || !fs.existsSync(file)) return null;
        return fs.readFileSync(file);
    } catch {
        return null;
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

module.exports = { png, landscape, smiley, avatar, voiceWav, pdf, video };
