'use strict';

// Rooms and their participants: the signalling of each participant's socket,
// the forwarding of every published track to the other participants, the
// active speakers and the connection quality.

const crypto = require('node:crypto');
const proto = require('@livekit/protocol');
const { Publisher, Subscriber, AUDIO_LEVEL_URI } = require('./peers');

const {
    SignalRequest,
    SignalResponse,
    JoinResponse,
    ParticipantInfo,
    ParticipantInfo_State,
    ParticipantPermission,
    TrackInfo,
    TrackType,
    TrackSource,
    Room: RoomInfo,
    ServerInfo,
    LeaveRequest,
    LeaveRequest_Action,
    DisconnectReason,
    SignalTarget,
    SpeakerInfo,
    ConnectionQuality,
    ConnectionQualityInfo,
    RequestResponse,
    RequestResponse_Reason,
} = proto;

const PROTOCOL_VERSION = 16;
const SERVER_VERSION = '0.1.0';
const PING_INTERVAL_S = 5;
const PING_TIMEOUT_S = 15;
// An audio-level value (dBov below full scale, 127 = silence) at or under
// this counts as speech; a speaker stays active this long after its last
// loud packet.
const SPEECH_LEVEL_DBOV = 50;
const SPEAKER_HOLD_MS = 300;
const SPEAKER_TICK_MS = 100;

function newSid(prefix) {
    return `${prefix}_${crypto.randomBytes(9).toString('base64url')}`;
}

const nowMs = () => Date.now();

const SOURCE_NAMES = {
    camera: TrackSource.CAMERA,
    microphone: TrackSource.MICROPHONE,
    screen_share: TrackSource.SCREEN_SHARE,
    screen_share_audio: TrackSource.SCREEN_SHARE_AUDIO,
};

function sourceName(source) {
    return Object.keys(SOURCE_NAMES).find((name) => SOURCE_NAMES[name] === source) ?? 'unknown';
}

class PublishedTrack {
    constructor(owner, request) {
        this.owner = owner;
        this.sid = newSid('TR');
        this.cid = request.cid;
        this.kind = request.type === TrackType.VIDEO ? 'video' : 'audio';
        this.info = new TrackInfo({
            sid: this.sid,
            type: request.type,
            name: request.name,
            muted: request.muted,
            width: request.width,
            height: request.height,
            source: request.source,
            mimeType: this.kind === 'video' ? 'video/VP8' : 'audio/opus',
            stream: request.stream,
        });
        this.remote = null;
        this.receiver = null;
        this.bytesIn = 0;
        this.packetsIn = 0;
        this.level = 127;
        this.lastSpeech = 0;
        // subscriber participant sid -> outgoing line
        this.outgoing = new Map();
    }

    get muted() {
        return this.info.muted;
    }

    bind({ mid, track, receiver }) {
        this.remote = track;
        this.receiver = receiver;
        this.info.mid = mid ?? '';
        track.onReceiveRtp.subscribe((rtp, extensions) => this.forward(rtp, extensions));
        this.requestKeyframe();
    }

    forward(rtp, extensions) {
        this.packetsIn += 1;
        this.bytesIn += rtp.payload.length;
        if (this.kind === 'audio') {
            const level = extensions?.[AUDIO_LEVEL_URI];
            if (level && typeof level.level === 'number') {
                this.level = level.level;
                if (level.level <= SPEECH_LEVEL_DBOV) this.lastSpeech = nowMs();
            }
        }
        if (this.info.muted) return;
        // Each line rewrites ssrc, payload type, sequence numbers and
        // extensions, so every one gets its own copy without the
        // publisher's extension ids.
        rtp.header.extensions = [];
        const bytes = rtp.serialize();
        for (const entry of this.outgoing.values()) {
            entry.packets += 1;
            entry.bytes += rtp.payload.length;
            entry.sender.sendRtp(bytes).catch(() => {});
        }
    }

    requestKeyframe() {
        if (this.kind !== 'video' || !this.receiver || !this.remote?.ssrc) return;
        this.receiver.sendRtcpPLI(this.remote.ssrc).catch(() => {});
    }

    snapshot() {
        return {
            sid: this.sid,
            kind: this.kind,
            source: sourceName(this.info.source),
            name: this.info.name,
            muted: this.info.muted,
            bytesIn: this.bytesIn,
            packetsIn: this.packetsIn,
            subscribers: [...this.outgoing.entries()].map(([sid, entry]) => ({
                participantSid: sid,
                identity: entry.subscriber.identity,
                bytesOut: entry.bytes,
                packetsOut: entry.packets,
            })),
        };
    }
}

class Participant {
    constructor(room, grant, socket, clientInfo) {
        this.room = room;
        this.sid = newSid('PA');
        this.identity = grant.identity;
        this.name = grant.name;
        this.metadata = grant.metadata;
        this.attributes = { ...grant.attributes };
        this.permission = { canPublish: grant.canPublish, canSubscribe: grant.canSubscribe };
        this.version = 1;
        this.joinedAt = nowMs();
        this.state = ParticipantInfo_State.JOINED;
        this.socket = socket;
        this.clientInfo = clientInfo;
        this.quality = ConnectionQuality.EXCELLENT;
        this.tracks = new Map();
        this.gone = false;
        this.departureTimer = null;
        this.lastMessageAt = nowMs();
        this.publisher = new Publisher({
            onCandidate: (json) => this.sendTrickle(json, SignalTarget.PUBLISHER),
            onTrack: (arrival) => this.trackArrived(arrival),
        });
        this.subscriber = new Subscriber({
            onOffer: (sdp, id) => this.send('offer', new proto.SessionDescription({ type: 'offer', sdp, id })),
            onCandidate: (json) => this.sendTrickle(json, SignalTarget.SUBSCRIBER),
            onConnectionState: (state) => {
                if (state === 'connected' && this.state !== ParticipantInfo_State.ACTIVE) {
                    this.state = ParticipantInfo_State.ACTIVE;
                    this.changed();
                }
            },
        });
    }

    info() {
        return new ParticipantInfo({
            sid: this.sid,
            identity: this.identity,
            name: this.name,
            metadata: this.metadata,
            state: this.gone ? ParticipantInfo_State.DISCONNECTED : this.state,
            tracks: [...this.tracks.values()].map((track) => track.info),
            joinedAt: BigInt(Math.floor(this.joinedAt / 1000)),
            joinedAtMs: BigInt(this.joinedAt),
            version: this.version,
            permission: new ParticipantPermission({
                canPublish: this.permission.canPublish,
                canSubscribe: this.permission.canSubscribe,
                canPublishData: true,
            }),
            isPublisher: this.tracks.size > 0,
            attributes: { ...this.attributes },
            disconnectReason: this.disconnectReason ?? DisconnectReason.UNKNOWN_REASON,
        });
    }

    send(kind, value) {
        if (!this.socket) return;
        this.socket.send(new SignalResponse({ message: { case: kind, value } }).toBinary());
    }

    sendTrickle(candidateInit, target) {
        this.send('trickle', new proto.TrickleRequest({ candidateInit, target }));
    }

    // Something others see changed: a new version goes to every member.
    changed() {
        this.version += 1;
        this.room.broadcastUpdate([this]);
    }

    async handle(request) {
        this.lastMessageAt = nowMs();
        const { case: kind, value } = request.message;
        switch (kind) {
            case 'offer': {
                const sdp = await this.publisher.answer(value.sdp);
                this.send('answer', new proto.SessionDescription({ type: 'answer', sdp, id: value.id }));
                break;
            }
            case 'answer':
                await this.subscriber.answered(value.sdp);
                break;
            case 'trickle': {
                const init = JSON.parse(value.candidateInit);
                if (value.target === SignalTarget.SUBSCRIBER) await this.subscriber.addCandidate(init);
                else await this.publisher.addCandidate(init);
                break;
            }
            case 'addTrack':
                this.addTrack(value);
                break;
            case 'mute':
                this.setMuted(value.sid, value.muted);
                break;
            case 'pingReq':
                this.send('pongResp', new proto.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(nowMs()) }));
                break;
            case 'ping':
                this.send('pong', BigInt(nowMs()));
                break;
            case 'leave':
                this.room.remove(this, DisconnectReason.CLIENT_INITIATED, { tell: false });
                break;
            default:
                // Subscription settings, layers and the like change nothing here.
                break;
        }
    }

    addTrack(request) {
        if (!this.permission.canPublish) {
            this.send(
                'requestResponse',
                new RequestResponse({
                    reason: RequestResponse_Reason.NOT_ALLOWED,
                    message: 'the participant may not publish',
                    request: { case: 'addTrack', value: request },
                }),
            );
            return;
        }
        const track = new PublishedTrack(this, request);
        this.tracks.set(track.sid, track);
        this.send('trackPublished', new proto.TrackPublishedResponse({ cid: request.cid, track: track.info }));
        this.changed();
        for (const other of this.room.members()) {
            if (other !== this) this.room.subscribe(other, track);
        }
    }

    trackArrived(arrival) {
        const track = [...this.tracks.values()].find((candidate) => candidate.cid === arrival.trackId && !candidate.remote);
        if (track) track.bind(arrival);
    }

    setMuted(trackSid, muted) {
        const track = this.tracks.get(trackSid);
        if (!track || track.info.muted === muted) return false;
        track.info.muted = muted;
        if (!muted) track.requestKeyframe();
        this.changed();
        return true;
    }

    unpublish(track) {
        this.tracks.delete(track.sid);
        for (const [sid] of track.outgoing) this.room.participants.get(sid)?.subscriber.removeTrack(track.sid);
        track.outgoing.clear();
        this.send('trackUnpublished', new proto.TrackUnpublishedResponse({ trackSid: track.sid }));
    }

    setPermission({ canPublish }) {
        if (typeof canPublish !== 'boolean' || canPublish === this.permission.canPublish) return;
        this.permission.canPublish = canPublish;
        if (!canPublish) for (const track of [...this.tracks.values()]) this.unpublish(track);
        this.changed();
    }

    setAttributes(attributes) {
        for (const [key, value] of Object.entries(attributes)) {
            if (value === null || value === '') delete this.attributes[key];
            else this.attributes[key] = String(value);
        }
        this.changed();
    }

    close() {
        clearTimeout(this.departureTimer);
        for (const track of this.tracks.values()) track.outgoing.clear();
        this.publisher.close();
        this.subscriber.close();
        const socket = this.socket;
        this.socket = null;
        socket?.close();
    }

    snapshot() {
        return {
            sid: this.sid,
            identity: this.identity,
            name: this.name,
            attributes: { ...this.attributes },
            canPublish: this.permission.canPublish,
            canSubscribe: this.permission.canSubscribe,
            connected: Boolean(this.socket),
            client: this.clientInfo,
            tracks: [...this.tracks.values()].map((track) => track.snapshot()),
        };
    }
}

class Room {
    constructor(registry, name) {
        this.registry = registry;
        this.name = name;
        this.sid = newSid('RM');
        this.metadata = '';
        this.createdAt = nowMs();
        this.participants = new Map();
        this.speakers = [];
        this.forcedSpeakers = null;
        this.speakerTimer = setInterval(() => this.updateSpeakers(), SPEAKER_TICK_MS);
        this.speakerTimer.unref();
    }

    members() {
        return [...this.participants.values()];
    }

    byIdentity(identity) {
        return this.members().find((participant) => participant.identity === identity);
    }

    info() {
        return new RoomInfo({
            sid: this.sid,
            name: this.name,
            emptyTimeout: 300,
            departureTimeout: Math.round(this.registry.departureTimeoutMs / 1000),
            creationTime: BigInt(Math.floor(this.createdAt / 1000)),
            creationTimeMs: BigInt(this.createdAt),
            metadata: this.metadata,
            numParticipants: this.participants.size,
            numPublishers: this.members().filter((participant) => participant.tracks.size > 0).length,
        });
    }

    join(grant, socket, clientInfo) {
        const earlier = this.byIdentity(grant.identity);
        if (earlier) this.remove(earlier, DisconnectReason.DUPLICATE_IDENTITY, { tell: true });
        const participant = new Participant(this, grant, socket, clientInfo);
        const others = this.members();
        this.participants.set(participant.sid, participant);
        participant.send(
            'join',
            new JoinResponse({
                room: this.info(),
                participant: participant.info(),
                otherParticipants: others.map((other) => other.info()),
                serverVersion: SERVER_VERSION,
                serverInfo: new ServerInfo({ version: SERVER_VERSION, protocol: PROTOCOL_VERSION, nodeId: 'test-sfu' }),
                subscriberPrimary: true,
                pingInterval: PING_INTERVAL_S,
                pingTimeout: PING_TIMEOUT_S,
            }),
        );
        for (const other of others) for (const track of other.tracks.values()) this.subscribe(participant, track);
        participant.subscriber.start();
        this.broadcastUpdate([participant], { except: participant });
        this.sendQuality(participant, this.members());
        this.sendQuality(others, [participant]);
        if (this.speakers.length > 0) {
            participant.send('speakersChanged', new proto.SpeakersChanged({ speakers: this.speakerInfos(this.speakers, []) }));
        }
        return participant;
    }

    subscribe(subscriber, track) {
        if (!subscriber.permission.canSubscribe || subscriber === track.owner || track.outgoing.has(subscriber.sid)) return;
        const entry = subscriber.subscriber.addTrack(track.sid, {
            kind: track.kind,
            participantSid: track.owner.sid,
            trackSid: track.sid,
        });
        entry.subscriber = subscriber;
        entry.sender.onPictureLossIndication.subscribe(() => track.requestKeyframe());
        entry.sender.onRtcp.subscribe((packet) => {
            // A full intra request asks for the same as a picture loss.
            if (packet.type === 206 && packet.feedback?.count === 4) track.requestKeyframe();
        });
        track.outgoing.set(subscriber.sid, entry);
        // The new line's first frame must be decodable on its own.
        setTimeout(() => track.requestKeyframe(), 200).unref();
    }

    broadcastUpdate(changed, { except = null } = {}) {
        const update = new proto.ParticipantUpdate({ participants: changed.map((participant) => participant.info()) });
        for (const member of this.members()) if (member !== except) member.send('update', update);
    }

    sendQuality(recipients, about) {
        const list = Array.isArray(recipients) ? recipients : [recipients];
        const update = new proto.ConnectionQualityUpdate({
            updates: about.map(
                (participant) =>
                    new ConnectionQualityInfo({ participantSid: participant.sid, quality: participant.quality, score: 5 }),
            ),
        });
        for (const member of list) member.send('connectionQuality', update);
    }

    // Removes a participant: `tell` sends it a leave with the reason first.
    remove(participant, reason, { tell }) {
        if (participant.gone) return;
        if (tell) {
            participant.send(
                'leave',
                new LeaveRequest({ canReconnect: false, reason, action: LeaveRequest_Action.DISCONNECT }),
            );
        }
        participant.gone = true;
        participant.disconnectReason = reason;
        this.participants.delete(participant.sid);
        for (const track of participant.tracks.values()) {
            for (const [sid] of track.outgoing) this.participants.get(sid)?.subscriber.removeTrack(track.sid);
            track.outgoing.clear();
        }
        for (const other of this.members()) {
            for (const track of other.tracks.values()) track.outgoing.delete(participant.sid);
        }
        participant.close();
        participant.version += 1;
        this.broadcastUpdate([participant]);
        this.speakers = this.speakers.filter((sid) => sid !== participant.sid);
        if (this.participants.size === 0) this.registry.drop(this);
    }

    // A socket that closed without a leave: the participant stays for the
    // departure time-out (a rejoin of the same identity replaces it sooner).
    signalLost(participant) {
        if (participant.gone || !participant.socket) return;
        participant.socket = null;
        participant.departureTimer = setTimeout(
            () => this.remove(participant, DisconnectReason.SIGNAL_CLOSE, { tell: false }),
            this.registry.departureTimeoutMs,
        );
    }

    speakerInfos(active, stopped) {
        const levelOf = (sid) => {
            const participant = this.participants.get(sid);
            const audio = participant && [...participant.tracks.values()].find((track) => track.kind === 'audio');
            return audio ? Math.max(0, Math.min(1, 10 ** (-audio.level / 20))) : 1;
        };
        return [
            ...active.map((sid) => new SpeakerInfo({ sid, level: levelOf(sid), active: true })),
            ...stopped.map((sid) => new SpeakerInfo({ sid, level: 0, active: false })),
        ];
    }

    measuredSpeakers() {
        const now = nowMs();
        const loud = [];
        for (const participant of this.members()) {
            for (const track of participant.tracks.values()) {
                if (track.kind === 'audio' && !track.muted && track.lastSpeech > 0 && now - track.lastSpeech <= SPEAKER_HOLD_MS) {
                    loud.push({ sid: participant.sid, level: track.level });
                    break;
                }
            }
        }
        return loud.sort((a, b) => a.level - b.level).map((entry) => entry.sid);
    }

    updateSpeakers() {
        const next = this.forcedSpeakers ?? this.measuredSpeakers();
        const same = next.length === this.speakers.length && next.every((sid, index) => sid === this.speakers[index]);
        if (same) return;
        const stopped = this.speakers.filter((sid) => !next.includes(sid));
        this.speakers = next;
        const message = new proto.SpeakersChanged({ speakers: this.speakerInfos(next, stopped) });
        for (const member of this.members()) member.send('speakersChanged', message);
    }

    setForcedSpeakers(identities) {
        if (identities === null) {
            this.forcedSpeakers = null;
        } else {
            this.forcedSpeakers = identities.map((identity) => this.byIdentity(identity)?.sid).filter(Boolean);
        }
        this.updateSpeakers();
    }

    setQuality(participant, quality) {
        participant.quality = quality;
        this.sendQuality(this.members(), [participant]);
    }

    setMetadata(metadata) {
        this.metadata = String(metadata);
        const update = new proto.RoomUpdate({ room: this.info() });
        for (const member of this.members()) member.send('roomUpdate', update);
    }

    close() {
        clearInterval(this.speakerTimer);
    }

    snapshot() {
        return {
            sid: this.sid,
            name: this.name,
            metadata: this.metadata,
            participants: this.members().map((participant) => participant.snapshot()),
        };
    }
}

class Registry {
    constructor({ departureTimeoutMs = 3000 } = {}) {
        this.rooms = new Map();
        this.departureTimeoutMs = departureTimeoutMs;
        // Resumes answered with a full-reconnect leave since the start.
        this.refusedResumes = 0;
    }

    room(name, { create = false } = {}) {
        let room = this.rooms.get(name);
        if (!room && create) {
            room = new Room(this, name);
            this.rooms.set(name, room);
        }
        return room;
    }

    drop(room) {
        if (this.rooms.get(room.name) === room && room.participants.size === 0) {
            room.close();
            this.rooms.delete(room.name);
        }
    }

    closeAll() {
        for (const room of this.rooms.values()) {
            for (const participant of room.members()) room.remove(participant, DisconnectReason.SERVER_SHUTDOWN, { tell: true });
            room.close();
        }
        this.rooms.clear();
    }
}

// A resume asks to keep a session this SFU does not keep: it is told to
// reconnect in full and its socket closes.
function refuseResume(socket) {
    const leave = new LeaveRequest({
        canReconnect: true,
        reason: DisconnectReason.STATE_MISMATCH,
        action: LeaveRequest_Action.RECONNECT,
    });
    socket.send(new SignalResponse({ message: { case: 'leave', value: leave } }).toBinary(), () => socket.close());
}

function parseRequest(data) {
    return SignalRequest.fromBinary(new Uint8Array(data));
}

module.exports = {
    Registry,
    refuseResume,
    parseRequest,
    SOURCE_NAMES,
    DisconnectReason,
    ConnectionQuality,
    PING_TIMEOUT_S,
};
