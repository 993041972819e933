'use strict';

// The two werift peer connections of a participant: the publisher, which the
// client offers and which carries its tracks in, and the subscriber, which
// the SFU offers and which carries the other participants' tracks out.

const werift = require('werift');

const { RTCPeerConnection, MediaStreamTrack, MediaStream, RTCRtpCodecParameters, RTCRtpHeaderExtensionParameters } =
    werift;

const AUDIO_LEVEL_URI = werift.RTP_EXTENSION_URI.audioLevelIndication;

function peerConfig() {
    const videoFeedback = [werift.useNACK(), werift.usePLI(), werift.useFIR()];
    return {
        // No outside STUN host: every candidate is a host candidate of this machine.
        iceServers: [],
        bundlePolicy: 'max-bundle',
        codecs: {
            audio: [
                new RTCRtpCodecParameters({
                    mimeType: 'audio/opus',
                    clockRate: 48000,
                    channels: 2,
                    payloadType: 111,
                    parameters: 'minptime=10;useinbandfec=1',
                }),
            ],
            video: [new RTCRtpCodecParameters({ mimeType: 'video/VP8', clockRate: 90000, payloadType: 96, rtcpFeedback: videoFeedback })],
        },
        headerExtensions: {
            audio: [werift.useSdesMid(), new RTCRtpHeaderExtensionParameters({ uri: AUDIO_LEVEL_URI })],
            video: [werift.useSdesMid()],
        },
    };
}

function candidateJson(candidate) {
    const init = typeof candidate.toJSON === 'function' ? candidate.toJSON() : candidate;
    return JSON.stringify({
        candidate: init.candidate,
        sdpMid: init.sdpMid ?? null,
        sdpMLineIndex: init.sdpMLineIndex ?? null,
        usernameFragment: init.usernameFragment ?? null,
    });
}

// Remote candidates wait here until the remote description is set, so that
// a candidate that overtakes its description is not lost.
class CandidateQueue {
    constructor(pc) {
        this.pc = pc;
        this.pending = [];
    }

    add(init) {
        if (this.pc.remoteDescription) return this.apply(init);
        this.pending.push(init);
        return Promise.resolve();
    }

    flush() {
        const pending = this.pending;
        this.pending = [];
        return Promise.all(pending.map((init) => this.apply(init)));
    }

    async apply(init) {
        try {
            await this.pc.addIceCandidate(init);
        } catch {
            // A candidate of a transport that bundling dropped is of no use.
        }
    }
}

function msidsOf(sdp) {
    // mid -> the track id of its a=msid line
    const result = new Map();
    let mid = null;
    for (const line of sdp.split(/\r?\n/)) {
        if (line.startsWith('m=')) mid = null;
        else if (line.startsWith('a=mid:')) mid = line.slice(6).trim();
        else if (line.startsWith('a=msid:') && mid !== null) {
            const parts = line.slice(7).trim().split(/\s+/);
            if (parts[1]) result.set(mid, parts[1]);
        }
    }
    return result;
}

class Publisher {
    // onCandidate(json), onTrack({ mid, trackId, track, receiver }) where
    // trackId is the client's id for the track (the cid of its add request).
    constructor({ onCandidate, onTrack, onConnectionState }) {
        this.pc = new RTCPeerConnection(peerConfig());
        this.candidates = new CandidateQueue(this.pc);
        this.trackIds = new Map();
        this.pc.onIceCandidate.subscribe((candidate) => {
            if (candidate) onCandidate(candidateJson(candidate));
        });
        this.pc.connectionStateChange.subscribe((state) => onConnectionState?.(state));
        this.pc.onTransceiverAdded.subscribe((transceiver) => this.watch(transceiver, onTrack));
        this.chain = Promise.resolve();
    }

    watch(transceiver, onTrack) {
        transceiver.onTrack.subscribe((track) => {
            onTrack({ mid: transceiver.mid, trackId: this.trackIds.get(transceiver.mid), track, receiver: transceiver.receiver });
        });
    }

    // The answer's SDP. Offers are taken one at a time.
    answer(sdp) {
        const run = this.chain.then(async () => {
            for (const [mid, trackId] of msidsOf(sdp)) this.trackIds.set(mid, trackId);
            await this.pc.setRemoteDescription({ type: 'offer', sdp });
            await this.candidates.flush();
            const answer = await this.pc.createAnswer();
            await this.pc.setLocalDescription(answer);
            return this.pc.localDescription.sdp;
        });
        this.chain = run.catch(() => {});
        return run;
    }

    addCandidate(init) {
        return this.candidates.add(init);
    }

    close() {
        return this.pc.close().catch(() => {});
    }
}

class Subscriber {
    // onOffer(sdp, id) sends an offer to the client; onCandidate(json).
    constructor({ onOffer, onCandidate, onConnectionState }) {
        this.pc = new RTCPeerConnection(peerConfig());
        this.candidates = new CandidateQueue(this.pc);
        this.onOffer = onOffer;
        this.offerId = 0;
        this.awaitingAnswer = false;
        this.renegotiate = false;
        this.closed = false;
        this.started = false;
        this.pc.onIceCandidate.subscribe((candidate) => {
            if (candidate) onCandidate(candidateJson(candidate));
        });
        this.pc.connectionStateChange.subscribe((state) => onConnectionState?.(state));
        // The client's SDK only connects a subscriber connection whose offer
        // has a media line. This one sends nothing and carries no stream id,
        // so clients map no track to it; it stays for the connection's life.
        this.pc.addTransceiver('audio', { direction: 'sendonly' });
        this.outgoing = new Map();
    }

    start() {
        this.started = true;
        this.negotiate();
    }

    // Adds an outgoing line for a published track; its stream id
    // "PA_sid|TR_sid" is how clients map the line to the track.
    addTrack(key, { kind, participantSid, trackSid }) {
        const track = new MediaStreamTrack({ kind });
        const stream = new MediaStream({ id: `${participantSid}|${trackSid}` });
        const transceiver = this.pc.addTransceiver(track, { direction: 'sendonly', streams: [stream] });
        transceiver.sender.trackId = trackSid;
        const entry = { transceiver, sender: transceiver.sender, track, bytes: 0, packets: 0 };
        this.outgoing.set(key, entry);
        this.negotiate();
        return entry;
    }

    removeTrack(key) {
        const entry = this.outgoing.get(key);
        if (!entry) return;
        this.outgoing.delete(key);
        try {
            this.pc.removeTrack(entry.sender);
        } catch {
            // Already gone with its connection.
        }
        this.negotiate();
    }

    negotiate() {
        if (this.closed || !this.started) return;
        if (this.awaitingAnswer) {
            this.renegotiate = true;
            return;
        }
        this.awaitingAnswer = true;
        this.renegotiate = false;
        (async () => {
            const offer = await this.pc.createOffer();
            await this.pc.setLocalDescription(offer);
            this.offerId += 1;
            this.onOffer(this.pc.localDescription.sdp, this.offerId);
        })().catch(() => {
            this.awaitingAnswer = false;
        });
    }

    async answered(sdp) {
        if (this.closed || !this.awaitingAnswer) return;
        await this.pc.setRemoteDescription({ type: 'answer', sdp });
        await this.candidates.flush();
        this.awaitingAnswer = false;
        if (this.renegotiate) this.negotiate();
    }

    addCandidate(init) {
        return this.candidates.add(init);
    }

    close() {
        this.closed = true;
        return this.pc.close().catch(() => {});
    }
}

module.exports = { Publisher, Subscriber, AUDIO_LEVEL_URI };
