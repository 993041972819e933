'use strict';

// Writes the SFU's signalling schema as one proto3 file, read mechanically
// from the generated message classes of @livekit/protocol: no npm package
// ships the .proto files themselves, and the C++ client's codec is compiled
// from what this writes (lib/calls/sfu/proto/sfu_signal.proto).
//
// It walks SignalRequest and SignalResponse and every message and enum they
// reach through the classes' field tables (number, name, kind, scalar type,
// repeated, optional, oneof, map). A nested type brings its enclosing message
// along, so names keep their scopes.
//
//   node tools/write_signal_proto.js            # prints the file
//   node tools/write_signal_proto.js --write    # rewrites the committed file

const fs = require('node:fs');
const path = require('node:path');
const protocol = require('@livekit/protocol');

const committedPath = path.resolve(__dirname, '../../../../lib/calls/sfu/proto/sfu_signal.proto');

// protobuf-es's ScalarType numbers.
const scalarNames = {
    1: 'double',
    2: 'float',
    3: 'int64',
    4: 'uint64',
    5: 'int32',
    6: 'fixed64',
    7: 'fixed32',
    8: 'bool',
    9: 'string',
    12: 'bytes',
    13: 'uint32',
    15: 'sfixed32',
    16: 'sfixed64',
    17: 'sint32',
    18: 'sint64',
};

function scalarName(t) {
    const name = scalarNames[t];
    if (!name) throw new Error(`unknown scalar type ${t}`);
    return name;
}

// The exported class or enum object of a full type name, for the enclosing
// message of a nested type.
function exportedMessage(fullName) {
    const local = fullName.replace(/^livekit\./, '');
    const candidate = protocol[local.replace(/\./g, '_')] ?? protocol[local];
    if (candidate && candidate.typeName === fullName) return candidate;
    for (const value of Object.values(protocol)) {
        if (value && value.typeName === fullName && value.fields) return value;
    }
    throw new Error(`no generated class for ${fullName}`);
}

function collect(roots) {
    const messages = new Map();
    const enums = new Map();
    const addParentOf = (typeName) => {
        const parts = typeName.split('.');
        if (parts.length > 2) visitMessage(exportedMessage(parts.slice(0, -1).join('.')));
    };
    const visitEnum = (e) => {
        if (enums.has(e.typeName)) return;
        enums.set(e.typeName, e);
        addParentOf(e.typeName);
    };
    const visitValue = (kind, T) => {
        if (kind === 'message') visitMessage(T);
        else if (kind === 'enum') visitEnum(T);
    };
    function visitMessage(m) {
        if (messages.has(m.typeName)) return;
        if (m.runtime.syntax !== 'proto3') throw new Error(`${m.typeName} is not proto3`);
        messages.set(m.typeName, m);
        addParentOf(m.typeName);
        for (const field of m.fields.list()) {
            if (field.kind === 'map') visitValue(field.V.kind, field.V.T);
            else visitValue(field.kind, field.T);
        }
    }
    roots.forEach(visitMessage);
    return { messages, enums };
}

// The name of type `full` as written inside the scope `scope` (both full
// names): fully qualified, which protoc resolves from anywhere.
function typeRef(full) {
    return `.${full}`;
}

function valueType(kind, T) {
    if (kind === 'scalar') return scalarName(T);
    return typeRef(T.typeName);
}

function fieldLine(field) {
    let label = '';
    let type;
    if (field.kind === 'map') {
        type = `map<${scalarName(field.K)}, ${valueType(field.V.kind, field.V.T)}>`;
    } else {
        type = valueType(field.kind, field.T);
        if (field.repeated) label = 'repeated ';
        else if (field.opt) label = 'optional ';
    }
    const options = [];
    const packable = field.kind === 'scalar' ? ![9, 12].includes(field.T) : field.kind === 'enum';
    if (field.repeated && packable && !field.packed) options.push('packed = false');
    const suffix = options.length ? ` [${options.join(', ')}]` : '';
    return `${label}${type} ${field.name} = ${field.no}${suffix};`;
}

function writeEnum(e, indent, out) {
    out.push(`${indent}enum ${e.typeName.split('.').pop()} {`);
    const numbers = new Set();
    let aliases = false;
    for (const v of e.values) {
        if (numbers.has(v.no)) aliases = true;
        numbers.add(v.no);
    }
    if (aliases) out.push(`${indent}  option allow_alias = true;`);
    for (const v of e.values) out.push(`${indent}  ${v.name} = ${v.no};`);
    out.push(`${indent}}`);
}

function writeMessage(m, children, indent, out) {
    out.push(`${indent}message ${m.typeName.split('.').pop()} {`);
    const inner = `${indent}  `;
    for (const child of children.get(m.typeName) ?? []) {
        if (child.fields) writeMessage(child, children, inner, out);
        else writeEnum(child, inner, out);
    }
    const fields = m.fields.list();
    const written = new Set();
    for (const field of fields) {
        if (written.has(field)) continue;
        if (field.oneof) {
            out.push(`${inner}oneof ${field.oneof.name} {`);
            for (const member of field.oneof.fields) {
                out.push(`${inner}  ${fieldLine(member)}`);
                written.add(member);
            }
            out.push(`${inner}}`);
        } else {
            out.push(`${inner}${fieldLine(field)}`);
            written.add(field);
        }
    }
    out.push(`${indent}}`);
}

function render() {
    const { messages, enums } = collect([protocol.SignalRequest, protocol.SignalResponse]);
    const children = new Map();
    const top = [];
    const all = [...messages.values(), ...enums.values()].sort((a, b) => (a.typeName < b.typeName ? -1 : 1));
    for (const type of all) {
        const parts = type.typeName.split('.');
        if (parts[0] !== 'livekit') throw new Error(`${type.typeName} is outside the package`);
        if (parts.length === 2) {
            top.push(type);
        } else {
            const parent = parts.slice(0, -1).join('.');
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(type);
        }
    }
    const version = JSON.parse(
        fs.readFileSync(path.join(path.dirname(require.resolve('@livekit/protocol')), '../package.json'), 'utf8'),
    ).version;
    const out = [
        '// Generated by tests/server/sfu/tools/write_signal_proto.js from the message',
        `// classes of @livekit/protocol ${version}; do not edit. ${messages.size} messages, ${enums.size} enums.`,
        'syntax = "proto3";',
        '',
        'package livekit;',
    ];
    for (const type of top) {
        out.push('');
        if (type.fields) writeMessage(type, children, '', out);
        else writeEnum(type, '', out);
    }
    return `${out.join('\n')}\n`;
}

module.exports = { render, committedPath };

if (require.main === module) {
    const text = render();
    if (process.argv.includes('--write')) fs.writeFileSync(committedPath, text);
    else process.stdout.write(text);
}
