'use strict';

// The demo account's world, made once when the server starts with --demo, so
// that every screen of the app has something to show: friends and a pending
// friend request, two groups (one the demo user owns, with members, an admin,
// an invite link and a join request), direct chats, messages of every kind
// with real media files, a wallet with a month of history, a red packet and
// points gifts. Everything goes through the same store functions the API
// uses, so the app reads it as it reads what users send.

const store = require('./chat_store');
const storage = require('./file_storage');
const wallet = require('./wallet');
const redPackets = require('./red_packets');
const transfers = require('./transfers');
const groupInvites = require('./group_invites');
const media = require('./demo_media');

const MINUTE = 60 * 1000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const PEOPLE = [
    { key: 'li', displayName: 'Li Wei', nickname: 'liwei', bio: 'Product designer. Tea over coffee.', colours: ['42a5f5', '7e57c2'], online: true },
    { key: 'zhang', displayName: 'Zhang Min', nickname: 'zhangmin', bio: 'Front-end, cats, hiking.', colours: ['ef5350', 'ffa726'], online: true },
    { key: 'chen', displayName: 'Chen Jing', nickname: 'chenjing', bio: 'Weekends are for mountains.', colours: ['26a69a', '9ccc65'] },
    { key: 'wang', displayName: 'Wang Fang', nickname: 'wangfang', bio: null, colours: ['ec407a', 'ab47bc'] },
    { key: 'liu', displayName: 'Liu Yang', nickname: 'liuyang', bio: 'QA lead', colours: ['5c6bc0', '29b6f6'] },
    { key: 'zhao', displayName: 'Zhao Lei', nickname: 'zhaolei', bio: 'Met you at the design meetup', colours: ['8d6e63', 'ffca28'] },
    { key: 'sun', displayName: 'Sun Li', nickname: 'sunli', bio: null, colours: ['78909c', '26c6da'] },
];

// A stored file with its bytes, as an upload leaves it.
function storedFile(state, ownerId, { bytes, contentType, fileName, width, height, purpose = 'ATTACHMENT' }) {
    const file = store.createFile(state, { ownerId, purpose, contentType, fileName, size: bytes.length, width, height });
    storage.writeBytes(file, bytes);
    return file;
}

function seedDemo(state, demoId) {
    const demo = store.userOf(state, demoId);
    demo.nickname = 'demo';
    demo.bio = 'Trying quillo out';
    const demoPicture = storedFile(state, demoId, {
        bytes: media.avatar(128, 'ffa726', 'ef6c00'),
        contentType: 'image/png',
        fileName: 'demo.png',
        width: 128,
        height: 128,
        purpose: 'AVATAR',
    });
    demo.avatarUrl = `/api/files/${demoPicture.id}`;
    const people = {};
    for (const person of PEOPLE) {
        const user = store.ensureUser(state, { displayName: person.displayName, nickname: person.nickname, online: person.online === true });
        user.bio = person.bio;
        const picture = storedFile(state, user.id, {
            bytes: media.avatar(128, ...person.colours),
            contentType: 'image/png',
            fileName: `${person.nickname}.png`,
            width: 128,
            height: 128,
            purpose: 'AVATAR',
        });
        user.avatarUrl = `/api/files/${picture.id}`;
        people[person.key] = user.id;
    }
    const { li, zhang, chen, wang, liu, zhao, sun } = people;
    const nameOf = (id) => store.userOf(state, id).displayName;
    const party = (id) => ({ id, displayName: nameOf(id) });

    // Friends, and one request waiting for the demo user's answer.
    for (const id of [li, zhang, chen, wang, liu]) store.befriend(state, demoId, id);
    store.storeOf(state).friends.get(demoId).get(li).remark = 'Wei (design)';
    store.sendFriendRequest(state, zhao, { userId: demoId, message: 'Hi! We met at the design meetup last week.' });

    // The media the chats carry.
    const pictures = [
        { top: '1e88e5', bottom: 'ffcc80', sun: 'fff3e0', far: '5c6bc0', near: '2e7d32', water: '0d47a1', name: 'lake.png' },
        { top: 'ff7043', bottom: 'ffe082', sun: 'fffde7', far: '8d6e63', near: '4e342e', water: 'bf360c', name: 'sunset.png' },
        { top: '26c6da', bottom: 'e0f7fa', sun: 'ffffff', far: '78909c', near: '37474f', water: '006064', name: 'morning.png' },
        { top: '7e57c2', bottom: 'f48fb1', sun: 'fce4ec', far: '5e35b1', near: '311b92', water: '4a148c', name: 'dusk.png' },
    ].map((scene, i) =>
        storedFile(state, i === 0 ? li : chen, {
            bytes: media.landscape(480, 320, scene),
            contentType: 'image/png',
            fileName: scene.name,
            width: 480,
            height: 320,
        }),
    );
    const sticker = storedFile(state, li, { bytes: media.smiley(240), contentType: 'image/png', fileName: 'smile.png', width: 240, height: 240 });
    const voiceSeconds = 4;
    const voice = storedFile(state, li, { bytes: media.voiceWav(voiceSeconds), contentType: 'audio/wav', fileName: 'voice.wav' });
    const plan = storedFile(state, demoId, {
        bytes: media.pdf('Q3 launch plan', ['1. Freeze the design on Friday', '2. Beta for the team on Monday', '3. Launch review with everyone']),
        contentType: 'application/pdf',
        fileName: 'Q3 launch plan.pdf',
    });
    const clipBytes = media.video(320, 240, 3);
    const clip = clipBytes && storedFile(state, zhang, { bytes: clipBytes, contentType: 'video/webm', fileName: 'hike.webm', width: 320, height: 240 });

    const now = Date.now();
    let clock = now - 3 * HOUR;
    // Messages a minute or more apart, in order, ending before now.
    const at = (stepMinutes = 2) => {
        clock += stepMinutes * MINUTE;
        return new Date(clock).toISOString();
    };
    const post = (conversation, sender, body) => store.createMessage(state, conversation.id, sender, { ...body, createdAt: body.createdAt ?? at() }, 'seed').message;
    const groupEvent = (conversation, actor, action, targets = []) =>
        post(conversation, actor, {
            type: 'SYSTEM',
            content: '',
            metadata: { kind: 'group', action, actorId: actor, actor: party(actor), targetIds: targets, targets: targets.map(party) },
        });

    // The group the demo user owns.
    const team = store.createConversation(state, {
        type: 'GROUP',
        name: 'Design Team',
        members: [demoId, li, zhang, chen, wang, liu],
        owner: demoId,
        admins: [li],
        settings: { joinByLink: true, joinApproval: true, inviteLinksAllowed: true, redPacketPermission: 'EVERYONE', transferPermission: 'EVERYONE' },
    });
    team.description = 'Everything about the Q3 launch';
    clock = now - 2 * DAY;
    groupEvent(team, demoId, 'created');
    groupEvent(team, demoId, 'members_added', [li, zhang, chen, wang, liu]);
    groupEvent(team, demoId, 'role_changed', [li]).metadata.role = 'ADMIN';
    clock = now - 150 * MINUTE;
    post(team, li, { content: 'Morning all! The new onboarding screens are up for review.' });
    post(team, li, {
        content: '@Demo User could you have a look before lunch? Notes are on https://example.com/design/onboarding',
        mentionUserIds: [demoId],
    });
    const albumId = 'album-lake-trip';
    for (const picture of pictures.slice(1)) {
        post(team, chen, { type: 'IMAGE', content: '', attachmentId: picture.id, metadata: { albumId } });
    }
    post(team, chen, { content: 'From the lake trip on Sunday 🏞️' });
    const planMessage = post(team, demoId, { type: 'FILE', content: '', attachmentId: plan.id });
    planMessage.pinnedAt = new Date(now - 100 * MINUTE).toISOString();
    post(team, demoId, {
        type: 'SYSTEM',
        content: '',
        metadata: { kind: 'pin', pinned: true, actorId: demoId, actor: party(demoId), messageId: planMessage.id, snippet: plan.fileName },
    });
    const question = post(team, wang, { content: 'Is the beta on Monday for everyone or only the team?' });
    post(team, demoId, { content: 'Only the team first, everyone a week later.', replyToId: question.id });
    if (clip) post(team, zhang, { type: 'VIDEO', content: '', attachmentId: clip.id, durationMs: 3000 });
    post(team, liu, { type: 'VOICE', content: '', attachmentId: voice.id, durationMs: voiceSeconds * 1000 });

    // A direct chat with every kind of message.
    const withLi = store.openDirect(state, demoId, li);
    clock = now - 100 * MINUTE;
    post(withLi, li, { content: 'Hey, are you free for a quick call about the launch?' });
    post(withLi, demoId, { content: 'Sure, in ten minutes. The plan is here: https://example.com/q3-plan' });
    post(withLi, li, { type: 'IMAGE', content: 'The view from the office today', attachmentId: pictures[0].id });
    post(withLi, li, { type: 'STICKER', content: '', attachmentId: sticker.id });
    post(withLi, li, { type: 'VOICE', content: '', attachmentId: voice.id, durationMs: voiceSeconds * 1000 });
    post(withLi, demoId, { type: 'FILE', content: '', attachmentId: plan.id });
    if (clip) post(withLi, li, { type: 'VIDEO', content: 'Last weekend', attachmentId: clip.id, durationMs: 3000 });
    const forwardedFrom = store.messageOf(state, question.id);
    post(withLi, demoId, {
        content: forwardedFrom.content,
        metadata: { forwardedFrom: { messageId: forwardedFrom.id, conversationId: team.id, senderId: wang } },
    });
    const ask = post(withLi, li, { content: 'What do you think of the new colours?' });
    post(withLi, demoId, { content: 'Much calmer, I like them 👍', replyToId: ask.id });

    // Another group the demo user is a member of.
    const hikers = store.createConversation(state, { type: 'GROUP', name: 'Weekend Hikers', members: [chen, demoId, zhang, wang], owner: chen });
    clock = now - DAY;
    groupEvent(hikers, chen, 'created');
    groupEvent(hikers, chen, 'members_added', [demoId, zhang, wang]);
    post(hikers, chen, { content: 'Saturday 8:00 at the north gate. Bring water!' });
    post(hikers, zhang, { type: 'IMAGE', content: '', attachmentId: pictures[2].id });

    const withChen = store.openDirect(state, demoId, chen);
    clock = now - 5 * HOUR;
    post(withChen, chen, { content: 'Thanks for the photos!' });
    post(withChen, demoId, { content: 'Any time 😊' });

    // The wallet: a month of history with each kind of entry.
    const day = (days, hours = 0) => new Date(now - days * DAY - hours * HOUR).toISOString();
    const conversationRef = (conversation) => ({ id: conversation.id, name: conversation.name ?? null });
    wallet.seedWallet(state, demoId, {
        balance: 1888,
        transactions: [
            { kind: 'ADMIN_CREDIT', amount: 1000, title: 'Welcome points', createdAt: day(29) },
            { kind: 'RED_PACKET_RECEIVED', amount: 66, conversation: conversationRef(team), createdAt: day(26, 3) },
            { kind: 'TRANSFER_IN', amount: 200, counterparty: party(li), note: 'Lunch on Friday', createdAt: day(23) },
            { kind: 'RED_PACKET_SENT', amount: 100, conversation: conversationRef(team), createdAt: day(20, 5) },
            { kind: 'TRANSFER_OUT', amount: 50, counterparty: party(chen), note: 'Bus tickets', createdAt: day(17) },
            { kind: 'RED_PACKET_REFUNDED', amount: 20, conversation: conversationRef(team), createdAt: day(19, 5) },
            { kind: 'TRANSFER_OUT', amount: 30, counterparty: party(wang), createdAt: day(12) },
            { kind: 'TRANSFER_REFUNDED', amount: 30, counterparty: party(wang), createdAt: day(11) },
            { kind: 'ADMIN_CREDIT', amount: 500, title: 'Team award', createdAt: day(8) },
            { kind: 'ADMIN_DEBIT', amount: 80, title: 'Expired points', createdAt: day(5) },
            { kind: 'RED_PACKET_RECEIVED', amount: 12, conversation: conversationRef(hikers), createdAt: day(3, 2) },
            { kind: 'TRANSFER_IN', amount: 120, counterparty: party(zhang), note: 'Movie night', createdAt: day(1, 4) },
            // The last hours: the current month shows some whatever the day.
            { kind: 'RED_PACKET_RECEIVED', amount: 18, conversation: conversationRef(team), createdAt: day(0, 2) },
            { kind: 'ADMIN_CREDIT', amount: 50, title: 'Daily check-in bonus', createdAt: day(0, 1) },
        ],
    });
    store.storeOf(state).userFeatures.set(demoId, { wallet: true, 'wallet.transfer': true });
    for (const id of [li, zhang, chen]) {
        wallet.seedWallet(state, id, { balance: 600 });
        store.storeOf(state).userFeatures.set(id, { wallet: true, 'wallet.transfer': true });
    }

    // Live wallet messages, sent now: a red packet in the group, one share
    // taken, and points gifts both ways in direct chats.
    const { packet } = redPackets.create(state, zhang, { conversationId: team.id, type: 'LUCKY', count: 4, totalAmount: 88, greeting: 'Great work on the launch!' }, '');
    redPackets.open(state, packet, li);
    store.createMessage(
        state,
        team.id,
        li,
        { type: 'SYSTEM', content: '', metadata: { kind: 'redPacket', redPacketId: packet.id, sender: party(zhang), claimer: party(li) } },
        'seed',
    );
    store.createMessage(state, team.id, li, { content: 'Thanks Zhang Min! 🧧' }, 'seed');
    transfers.create(state, li, { toUserId: demoId, amount: 66, note: 'For the taxi', conversationId: withLi.id }, '');
    store.createMessage(state, withLi.id, li, { content: 'Sent you the taxi money, see you tomorrow!' }, 'seed');
    const withZhang = store.openDirect(state, demoId, zhang);
    store.createMessage(state, withZhang.id, zhang, { content: 'Thanks for covering the tickets!', createdAt: new Date(now - 30 * MINUTE).toISOString() }, 'seed');
    transfers.create(state, demoId, { toUserId: zhang, amount: 25, note: 'Coffee' }, '');
    store.createMessage(state, withZhang.id, zhang, { content: 'Haha, the coffee is on me next time ☕' }, 'seed');

    // The join request waiting in the demo user's group, through its invite link.
    const link = groupInvites.inviteLink(state, team.id, demoId);
    groupInvites.joinByInvite(state, link.code, sun);

    // The demo user has read everything but the newest few.
    for (const conversation of [team, withLi, hikers, withChen, withZhang]) {
        const member = conversation.members.get(demoId);
        member.lastReadSeq = Math.max(member.lastReadSeq, conversation.lastSeq - (conversation === team ? 3 : conversation === withLi ? 1 : 0));
    }
    store.setPinned(state, team.id, demoId, true);
}

module.exports = { seedDemo };
